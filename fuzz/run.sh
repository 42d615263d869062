#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz and runs each for a short while on a
# copy of its seed corpus and some generated seeds (the corpus in the repository is not
# changed). Exits non-zero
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
cmake --build "$build" -j"$(nproc)" --target script_fuzz script_file_fuzz settings_fuzz

mkdir -p "$build/crashes"
# The file targets write every input to a file and flush their saves: keep those in memory.
scratch=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Seeds too big to keep in the repository, made afresh: a menu of more items than fit and
# lines longer than the file reader's block, for the script; many lines and a value near
# the longest path, for the settings.
seeds=$scratch/seeds
mkdir -p "$seeds/script" "$seeds/script_file" "$seeds/settings"
# The in-memory target gets the shortest lines that are items, as its speed follows the
# length of its inputs.
{
    for i in $(seq 1 1005); do printf 'option\r\n'; done
    printf '<option selected value="last.htm">Last</option>\r\n'
} >"$seeds/script/many-items.js"
for i in $(seq 1 1100); do printf '<option value="p%d">%d</option>\n' "$i" "$i"; done \
    >"$seeds/script_file/many-items.js"
long=$(head -c 70000 /dev/zero | tr '\0' 'c')
printf "document.writeln('<option value=\"long.htm\">%s</option>');\r\n%s option\r\n" \
    "$long" "$long" >"$seeds/script_file/long-lines.js"
for i in $(seq 1 1000); do printf 'LocalHomeDir=b/sub\r\nLocalHomeDir=../..\r\n'; done \
    >"$seeds/settings/many-lines.ini"
printf 'LocalHomeDir=%s\r\nLocalHomeDir=a\r\n' "$(head -c 4090 /dev/zero | tr '\0' 'a')" \
    >"$seeds/settings/long-value.ini"

status=0
# A menu of more items than fit costs twenty times a short input: the fuzzer gives
# each input a share of its time that shrinks with how long the input takes, so the big
# ones are still mutated but do not crowd out the rest.
# target, corpus, longest input. The in-memory target has no blocks to straddle: room for
# a menu of more items than fit (8 KB of the shortest item lines) is enough there. Longer
# inputs, which a long run would grow towards, would only slow it; the file target has them.
for run in script:script:10000 script_file:script:300000 settings:settings:20000; do
    IFS=: read -r target corpus maxlen <<<"$run"
    work=$scratch/corpus-$target
    mkdir "$work"
    cp -R "$here/fuzz/corpus/$corpus/." "$seeds/$target/." "$work/"
    log=$build/$target.log
    echo "Fuzzing $target for ${seconds}s"
    if ! TMPDIR=$scratch "$build/fuzz/${target}_fuzz" "$work" -max_total_time="$seconds" -timeout=10 \
        -max_len="$maxlen" -dict="$here/fuzz/zorvik.dict" -artifact_prefix="$build/crashes/$target-" \
        -entropic_scale_per_exec_time=1 -print_final_stats=1 >"$log" 2>&1; then
        status=1
        tail -n 40 "$log"
        echo "FAILED: $target; the input is in $build/crashes/" >&2
    fi
    sed -n -E 's/^stat::number_of_executed_units: *([0-9]+)/  executions: \1/p
        s/^stat::average_exec_per_sec: *([0-9]+)/  per second: \1/p' "$log" || true
done
exit $status
