#!/usr/bin/env bash
# Sets up a Debian 12 machine for Zorvik, builds it, and then either starts the editor
# or runs every test. Safe to run again: it installs only what is missing and rebuilds
# only what changed. Run it as root, or as a user who may use sudo.
#
#   ./build.sh run     install what building and running need, build, start the editor
#   ./build.sh test    install the test tools as well, build, run every test (what CI runs)
set -euo pipefail

cd "$(dirname "$0")"
here=$(pwd)
mode=${1:-run}

# What building and running the editor need.
run_packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    qt6-qpa-plugins qt6-translations-l10n fonts-dejavu-core
)
# What the tests, the format check, the fuzzing and the package checks need on top.
test_packages=(
    git libgtest-dev libgmock-dev libbenchmark-dev
    clang clang-format libclang-rt-14-dev
    chromium xvfb xauth
    desktop-file-utils appstream dpkg-dev file
)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null; then
        sudo "$@"
    else
        echo "Installing packages needs root: run this as root (su -), or install sudo." >&2
        exit 1
    fi
}

install_missing() { # packages...
    local missing=()
    for p in "$@"; do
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
    # Checked first: without a window system there is nothing to show, and no reason to
    # download anything.
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
        echo "Зорвику нужен графический сеанс (X11 или Wayland); без него можно попробовать так:" \
            "xvfb-run -a ./build.sh run (пакет xvfb). / Zorvik needs a graphical session" \
            "(X11 or Wayland); to try it without one: xvfb-run -a ./build.sh run (package xvfb)." >&2
        exit 1
    fi
    install_missing "${run_packages[@]}"
    configure_and_build build -DBUILD_TESTING=OFF
    exec ./build/app/zorvik
    ;;
test)
    install_missing "${run_packages[@]}" "${test_packages[@]}"
    check_format
    configure_and_build build -DZORVIK_WERROR=ON -DBUILD_TESTING=ON
    ctest --test-dir build --output-on-failure -j"$(nproc)"
    # Short fuzzing runs of both readers.
    fuzz/run.sh
    # The same tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
    configure_and_build build-asan -DZORVIK_WERROR=ON -DZORVIK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
        -DBUILD_TESTING=ON
    ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$here/tests/lsan.supp" \
        ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
