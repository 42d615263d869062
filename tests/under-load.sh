#!/usr/bin/env bash
# Runs the README's test command several times in a row with 2 × nproc busy loops beside it, as
# on a shared build machine where every core is taken: the suite must hold there as well as on a
# quiet one. Stops at the first run that fails, with its status.
#
#   tests/under-load.sh                  ./build.sh test, three times
#   tests/under-load.sh 5                five times
#   tests/under-load.sh 1 ctest --test-dir build -j2 --output-on-failure
#                                        any other command, once
#
# The busy loops end when this script ends, however it ends: by its exit trap, or, when it is
# killed outright, each by itself as soon as it finds the script gone.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-3}
[ $# -eq 0 ] || shift
[ $# -gt 0 ] || set -- ./build.sh test
case $runs in
'' | *[!0-9]*)
    echo "usage: $0 [RUNS] [COMMAND...]" >&2
    exit 2
    ;;
esac

loops=$((2 * $(nproc)))
busy=()
stop_loops() {
    if [ ${#busy[@]} -gt 0 ]; then
        kill "${busy[@]}" 2>/dev/null || true
        wait "${busy[@]}" 2>/dev/null || true
    fi
}
trap stop_loops EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

script=$$
for ((i = 0; i < loops; i++)); do
    (while kill -0 "$script" 2>/dev/null; do :; done) &
    busy+=("$!")
done

for ((run = 1; run <= runs; run++)); do
    echo "==> Run $run of $runs, with $loops busy loops beside it: $*"
    started=$SECONDS
    status=0
    "$@" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "==> Run $run of $runs failed (status $status) after $((SECONDS - started)) s"
        exit "$status"
    fi
    echo "==> Run $run of $runs passed in $((SECONDS - started)) s"
done
echo "==> All $runs runs passed with $loops busy loops beside them"
