#!/bin/sh
# Runs Debian's package checker over the .deb that check-deb.sh left in SCRATCH_DIR and fails on
# any error it finds; its warnings are printed, not failed on.
# Usage: check-lintian.sh SCRATCH_DIR
set -u
work=$1

# 77: skipped (ctest SKIP_RETURN_CODE), for want of a tool or of the package rather than for a fault.
if ! command -v lintian >/dev/null; then
    echo "skipped: lintian not found (Debian package lintian)"
    exit 77
fi
set -- "$work"/*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    echo "skipped: no .deb in $work (the test deb_package_installs builds it, and was skipped or failed)"
    exit 77
fi
# As root lintian says it would rather not be; that is no fault of the package.
out=$(lintian --fail-on error --no-tag-display-limit "$1" 2>&1)
status=$?
printf '%s\n' "$out" | grep -v '^running with root privileges' || true
# Warnings the package has been rid of, and must stay rid of: a build without Debian's
# hardening flags, and a program without a manual page.
if printf '%s\n' "$out" | grep -E 'hardening-no-bindnow|hardening-no-fortify-functions|no-manual-page|hardening-no-relro'; then
    echo "the package is built without the hardening flags, or has no manual page"
    exit 1
fi
exit "$status"
