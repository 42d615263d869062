#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz and runs each for a short while on a
# copy of its seed corpus (the corpus in the repository is not changed). Exits non-zero
# when a target crashes or breaks one of its checks; the input that did it is kept in
# build-fuzz/crashes and belongs in fuzz/corpus/<target>/ once the fault is fixed.
#
#   fuzz/run.sh            30 seconds per target
#   FUZZ_SECONDS=600 fuzz/run.sh
set -euo pipefail

cd "$(dirname "$0")/.."
here=$(pwd)
build=$here/build-fuzz
seconds=${FUZZ_SECONDS:-30}

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DZORVIK_FUZZ=ON -DZORVIK_WERROR=ON -DZORVIK_BUILD_GUI=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target script_fuzz settings_fuzz

mkdir -p "$build/crashes"
# Every input is written to a file and every save is flushed: keep those in memory.
scratch=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for target in script settings; do
    work=$scratch/corpus-$target
    mkdir "$work"
    cp -R "$here/fuzz/corpus/$target/." "$work/"
    log=$build/$target.log
    echo "Fuzzing the $target reader for ${seconds}s"
    if ! TMPDIR=$scratch "$build/fuzz/${target}_fuzz" "$work" -max_total_time="$seconds" -timeout=10 \
        -dict="$here/fuzz/zorvik.dict" -artifact_prefix="$build/crashes/$target-" \
        -print_final_stats=1 >"$log" 2>&1; then
        status=1
        tail -n 40 "$log"
        echo "FAILED: the $target reader; the input is in $build/crashes/" >&2
    fi
    grep -m1 -E '^stat::number_of_executed_units' "$log" | sed "s/^stat::number_of_executed_units:/  executions:/" || true
done
exit $status
