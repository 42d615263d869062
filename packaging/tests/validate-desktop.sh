#!/bin/sh
# desktop-file-validate exits 0 after warnings; a warning here is a fault all the same.
set -u
if ! command -v desktop-file-validate >/dev/null; then
    echo "skipped: desktop-file-validate not found (Debian package desktop-file-utils)"
    exit 77
fi
out=$(desktop-file-validate "$1" 2>&1)
rc=$?
[ -z "$out" ] || printf '%s\n' "$out"
[ "$rc" -eq 0 ] && ! printf '%s\n' "$out" | grep -q 'warning:'
