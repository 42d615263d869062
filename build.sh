#!/usr/bin/env bash
# Sets up a Debian 12 machine for Zorvik, builds it, and then either starts the editor
# or runs every test. Safe to run again: it installs only what is missing and rebuilds
# only what changed. Run it as root, or as a user who may use sudo.
#
#   ./build.sh run     install what building and running need, build, start the editor
#   ./build.sh test    install the test tools as well, build, run every test (what CI runs)
#   ./build.sh windows install the cross compiler and wine, cross-build for 64-bit Windows
set -euo pipefail

cd "$(dirname "$0")"
here=$(pwd)
mode=${1:-run}

# What building and running the editor need.
run_packages=(
    build-essential cmake ninja-build pkg-config libxml2-dev
    qt6-base-dev qt6-base-dev-tools libgl-dev
    qt6-qpa-plugins qt6-translations-l10n fonts-dejavu-core
)
# What the tests, the format check, the fuzzing and the package checks need on top.
test_packages=(
    git libgtest-dev libgmock-dev libbenchmark-dev
    clang clang-format libclang-rt-14-dev
    chromium xvfb xauth
    desktop-file-utils appstream dpkg-dev file lintian
)

# What the Windows build needs: Debian's cross compiler, wine to run its tests, and GoogleTest's
# sources to build them with; libxml2 is built from Debian's source package (tools/windows).
windows_packages=(
    build-essential cmake ninja-build xz-utils
    g++-mingw-w64-x86-64-posix wine64 googletest
)

# apt's own output (a first set-up unpacks several hundred packages) goes here; the terminal gets
# one line a step.
apt_log=$here/build/setup.log

step() {
    echo "==> $*"
}

install_missing() { # packages...
    local missing=() root=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "Installing packages needs root: run this as root (su -), or install sudo." >&2
            exit 1
        fi
        root=(sudo)
    fi
    mkdir -p "$(dirname "$apt_log")"
    : >"$apt_log"
    step "Updating apt's package lists (apt's output: $apt_log)"
    if "${root[@]}" apt-get update >>"$apt_log" 2>&1; then
        step "Installing ${missing[*]} and what they need, which takes a while the first time" \
            "(apt's output: $apt_log)"
        if "${root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}" \
            >>"$apt_log" 2>&1; then
            return 0
        fi
    fi
    echo "apt-get failed; the end of what it said (all of it is in $apt_log):" >&2
    tail -n 20 "$apt_log" >&2
    exit 1
}

configure_and_build() { # build-dir, extra cmake arguments...
    local dir=$1
    shift
    step "Building in $dir/"
    cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j"$(nproc)"
}

# ctest says only that a test was skipped; the report it writes holds why, which is printed after
# the run.
run_tests() { # build-dir
    local report=$here/$1/ctest-report.xml status=0
    ctest --test-dir "$1" --output-on-failure -j"$(nproc)" --output-junit "$report" || status=$?
    "$here/tests/skip-reasons.sh" "$report"
    return "$status"
}

# Cross-builds the core and its tests for Windows into build-windows/, with libxml2 from
# Debian's sources, and sets up the wine prefix the tests run in.
build_windows() {
    step "Building libxml2 for Windows from Debian's source package, once"
    tools/windows/libxml2.sh "$here/build-windows/deps"
    step "Cross-building for Windows in build-windows/"
    cmake -S "$here" -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$here/tools/windows/mingw-w64.cmake" \
        -DCMAKE_PREFIX_PATH="$here/build-windows/deps" "$@" >/dev/null
    cmake --build build-windows -j"$(nproc)"
}

# The first run in a new prefix sets it up (some 15 s); done once here, before tests run side by
# side. Wine wants neither Mono nor Gecko, which it would try to download.
windows_prefix() {
    export WINEPREFIX=$here/build-windows/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        step "Setting up wine's prefix in build-windows/wine"
        /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true
    fi
    /usr/lib/wine/wineserver -w
}

check_format() {
    local files
    step "Checking the formatting"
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
    step "Starting the editor; it runs until its window is closed"
    exec ./build/app/zorvik
    ;;
test)
    install_missing "${run_packages[@]}" "${test_packages[@]}" "${windows_packages[@]}"
    check_format
    configure_and_build build -DZORVIK_WERROR=ON -DBUILD_TESTING=ON
    step "Running the tests"
    run_tests build
    step "Fuzzing the readers for a short while"
    fuzz/run.sh
    # The same tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
    configure_and_build build-asan -DZORVIK_WERROR=ON -DZORVIK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
        -DBUILD_TESTING=ON
    step "Running the tests under AddressSanitizer and UndefinedBehaviorSanitizer"
    ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$here/tests/lsan.supp" \
        run_tests build-asan
    build_windows -DZORVIK_WERROR=ON -DBUILD_TESTING=ON -DZORVIK_LINUX_BUILD="$here/build"
    windows_prefix
    step "Running the Windows build's tests under wine"
    run_tests build-windows
    step "All tests passed"
    ;;
windows)
    install_missing "${windows_packages[@]}"
    build_windows -DBUILD_TESTING=OFF
    step "Built: build-windows/win32/zorvik.exe (the commands without a window, for now)"
    ;;
*)
    echo "usage: $0 run|test|windows" >&2
    exit 2
    ;;
esac
