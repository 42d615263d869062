#!/bin/sh
# --strict fails on warnings and infos too; only the pedantic notes (such as the upper-case letter
# that the id carries on purpose) are let through.
set -u
if ! command -v appstreamcli >/dev/null; then
    echo "skipped: appstreamcli not found (Debian package appstream)"
    exit 77
fi
exec appstreamcli validate --no-net --strict --explain "$1"
