#!/usr/bin/env bash
# Sets up a Debian 12 machine for Zorvik, builds it, and then either starts the editor
# or runs every test. Safe to run again: it installs only what is missing and rebuilds
# only what changed.
#
#   ./build.sh run     build and start the editor
#   ./build.sh test    build and run every test (what CI runs)
set -euo pipefail

cd "$(dirname "$0")"
here=$(pwd)
mode=${1:-run}

packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools libgl-dev fonts-dejavu-core
    libgtest-dev libgmock-dev libbenchmark-dev
    clang clang-format libclang-rt-14-dev
    chromium xvfb xauth
    desktop-file-utils appstream dpkg-dev file
)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
            "${missing[@]}"
    fi
}

configure_and_build() { # build-dir, extra cmake arguments...
    local dir=$1
    shift
    cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j"$(nproc)"
}

check_format() {
    local files
    files=$(git ls-files '*.cpp' '*.h' 2>/dev/null ||
        find items ui app tests tools fuzz bench \( -name '*.cpp' -o -name '*.h' \))
    # shellcheck disable=SC2086
    clang-format --dry-run --Werror $files
    echo "Formatting: clean"
}

case "$mode" in
run)
    install_missing
    configure_and_build build
    exec ./build/app/zorvik
    ;;
test)
    install_missing
    check_format
    configure_and_build build -DZORVIK_WERROR=ON
    ctest --test-dir build --output-on-failure -j"$(nproc)"
    # Short fuzzing runs of both readers.
    fuzz/run.sh
    # The same tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
    configure_and_build build-asan -DZORVIK_WERROR=ON -DZORVIK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
    ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$here/tests/lsan.supp" \
        ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
