#!/bin/sh
# Builds the .deb from the current build tree, unpacks it into a scratch root (no installation on
# this machine) and checks that each file is where a desktop looks for it, that nothing else got
# in, that the executable is stripped, and that the dependencies were worked out from the
# executable and name what it loads besides.
# Usage: check-deb.sh CPACK CPACK_CONFIG SCRATCH_DIR APP_ID
set -eu
cpack=$1 config=$2 work=$3 id=$4

# 77: skipped (ctest SKIP_RETURN_CODE), for want of a tool rather than for a fault.
for tool in dpkg-deb dpkg-shlibdeps appstreamcli readelf; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool not found (Debian packages dpkg-dev, appstream, binutils)"; exit 77; }
done
rm -rf "$work"
mkdir -p "$work"
if ! "$cpack" -G DEB --config "$config" -B "$work" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    exit 1
fi
set -- "$work"/*.deb
[ $# -eq 1 ] && [ -f "$1" ] || { echo "expected one .deb in $work, found: $*"; exit 1; }
deb=$1
root=$work/root
dpkg-deb -x "$deb" "$root"

fail=0
complain() { echo "$*"; fail=1; }

expected=$(printf '%s\n' \
    /usr/bin/zorvik \
    /usr/share/doc/zorvik/changelog.gz \
    /usr/share/doc/zorvik/copyright \
    "/usr/share/applications/$id.desktop" \
    "/usr/share/icons/hicolor/48x48/apps/$id.png" \
    "/usr/share/icons/hicolor/scalable/apps/$id.svg" \
    "/usr/share/man/man1/zorvik.1.gz" \
    "/usr/share/metainfo/$id.metainfo.xml" | sort)
found=$(cd "$root" && find . ! -type d | sed 's|^\.||' | sort)
if [ "$found" != "$expected" ]; then
    complain "the package holds other files than expected:"
    printf '%s\n' "$expected" >"$work/expected"
    printf '%s\n' "$found" >"$work/found"
    diff -u "$work/expected" "$work/found" || true
fi

desktop=$root/usr/share/applications/$id.desktop
command=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$root/usr/bin/$command" ] || complain "the desktop entry runs '$command', not an executable in /usr/bin"
grep -qx "Icon=$id" "$desktop" || complain "the desktop entry does not name the icon $id"
# A file manager offers the program for scripts, and hands it the file chosen.
grep -qx "Exec=zorvik %f" "$desktop" || complain "the desktop entry does not pass the file: $(grep '^Exec=' "$desktop")"
grep -qx "MimeType=application/javascript;text/javascript;" "$desktop" ||
    complain "the desktop entry does not declare the script types: $(grep '^MimeType=' "$desktop")"

# Symbols and debugging sections belong in a debug build, not in what users install.
if readelf -S --wide "$root/usr/bin/zorvik" | grep -q -e '\.symtab' -e '\.debug_'; then
    complain "the executable is not stripped"
fi

# Width and height, big-endian, from the PNG's IHDR chunk.
size=$(od -An -tu1 -j16 -N8 "$root/usr/share/icons/hicolor/48x48/apps/$id.png" | tr -s ' ')
[ "$size" = " 0 0 0 48 0 0 0 48" ] || complain "the 48x48 icon is not 48x48: $size"

depends=$(dpkg-deb -f "$deb" Depends)
case $depends in
*libqt6core6*) ;;
*) complain "Depends was not worked out from the executable: '$depends'" ;;
esac
for loaded in qt6-qpa-plugins qt6-translations-l10n; do
    case $depends in
    *"$loaded"*) ;;
    *) complain "Depends does not name $loaded, which the executable loads: '$depends'" ;;
    esac
done

version=$(dpkg-deb -f "$deb" Version)
release=$(sed -n 's|.*<release version="\([^"]*\)".*|\1|p' "$root/usr/share/metainfo/$id.metainfo.xml" | head -n 1)
[ "$release" = "$version" ] || complain "the newest release in the metainfo is '$release', the package is '$version'"
entry=$(gzip -dc "$root/usr/share/doc/zorvik/changelog.gz" | sed -n '1s/^zorvik (\([^)]*\)).*/\1/p')
[ "$entry" = "$version" ] || complain "the newest entry in the changelog is '$entry', the package is '$version'"

# Checks the metainfo against the unpacked tree: its launchable must be a desktop entry there.
appstreamcli validate-tree --no-net --strict "$root" || fail=1

exit $fail
