#!/usr/bin/env bash
# Builds libxml2 for Windows from Debian's own source package: Debian ships no mingw build of
# it. The source entry is made from the system's apt sources (the same mirrors and suites, as
# deb-src) in an apt state folder of its own, so the system's package lists stay as they are.
#
#   tools/windows/libxml2.sh DEST      installs include/ and lib/libxml2.a under DEST
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
dest=$(mkdir -p "$1" && cd "$1" && pwd)
[ -f "$dest/lib/libxml2.a" ] && exit 0
work=$dest/src
rm -rf "$work"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/sources"

# deb822 files give their Types line; one-line files begin with "deb ". Only Debian's own
# entries (those signed by Debian's archive keyring, or naming debian in their path) are taken.
for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /debian-archive-keyring|\/debian/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
        "$file" >>"$work/apt/sources/debian-src.sources"
done
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    sed -n 's/^deb \(.*\/debian.*\)$/deb-src \1/p' "$file" >>"$work/apt/sources/debian-src.list"
done
apt_options=(-o "Dir::State=$work/apt" -o "Dir::State::Lists=$work/apt/lists"
    -o "Dir::Cache=$work/apt/cache" -o "Dir::Etc::SourceList=/dev/null"
    -o "Dir::Etc::SourceParts=$work/apt/sources" -o "Debug::NoLocking=1")
apt-get "${apt_options[@]}" update >"$work/apt.log" 2>&1 || {
    tail -n 20 "$work/apt.log" >&2
    exit 1
}
(cd "$work" && apt-get "${apt_options[@]}" source --download-only libxml2 >>"$work/apt.log" 2>&1) || {
    tail -n 20 "$work/apt.log" >&2
    exit 1
}
orig=$(ls "$work"/libxml2_*.orig.tar.* | head -n 1)
mkdir -p "$work/libxml2"
tar -xf "$orig" -C "$work/libxml2" --strip-components=1

# Without iconv libxml2 reads UTF-8, UTF-16 and Latin-1 itself; the program decodes pages in
# other encodings before they reach it.
cmake -S "$work/libxml2" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/tools/windows/mingw-w64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$dest" -DBUILD_SHARED_LIBS=OFF \
    -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_LZMA=OFF -DLIBXML2_WITH_ZLIB=OFF \
    -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_TESTS=OFF \
    -DLIBXML2_WITH_PROGRAMS=OFF >"$work/cmake.log" 2>&1 || {
    tail -n 20 "$work/cmake.log" >&2
    exit 1
}
cmake --build "$work/build" -j"$(nproc)" >>"$work/cmake.log" 2>&1 || {
    tail -n 20 "$work/cmake.log" >&2
    exit 1
}
cmake --install "$work/build" >>"$work/cmake.log" 2>&1
rm -rf "$work/build" "$work/libxml2"
