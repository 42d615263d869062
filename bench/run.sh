#!/bin/bash
# Builds the benchmarks (Release) and prints each figure as a ratio against its baseline,
# both measured in this run: absolute times move from run to run and machine to machine,
# the ratios far less.
#
#   bench/run.sh [BUILD_DIR]      default: build-bench in the repository
#
# RUNS (default 30) sets the runs per timed command, KILLS (default 300) the saves killed
# at random and RACES (default 500) the rounds of saves at once, per way of saving, JOBS
# (default 2) the build's parallelism. Needs hyperfine and GNU time (apt-get install hyperfine
# time), the latter for the memory every read and the start-up take; strace and xvfb-run, when
# present, add the check of what the directory list box reads and start-up on an X server.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${1:-$repo/build-bench}" && cd "${1:-$repo/build-bench}" && pwd)
runs=${RUNS:-30}
jobs=${JOBS:-2}

command -v hyperfine >/dev/null || {
    echo "hyperfine is missing: apt-get install hyperfine" >&2
    exit 1
}
[ -x /usr/bin/time ] || {
    echo "GNU time is missing: apt-get install time" >&2
    exit 1
}

# Runs a command with its output kept in a log, shown only when it fails.
log=$build/bench-run.log
quiet() {
    "$@" >"$log" 2>&1 || {
        cat "$log" >&2
        echo "failed: $*" >&2
        exit 1
    }
}

# --- Build ---------------------------------------------------------------------------------
generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null; then
    generator=(-G Ninja)
fi
quiet cmake -S "$repo" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DZORVIK_BENCH=ON
gui=0
grep -q '^ZORVIK_BUILD_GUI:BOOL=ON' "$build/CMakeCache.txt" && gui=1
targets=(bench_makefiles bench_readcount bench_save bench_linkcheck bench_find bench_killsave
    bench_racesave bench_settings bench_sitepages)
[ $gui = 1 ] && targets+=(bench_lists bench_undo bench_block bench_startup bench_caption zorvik)
quiet cmake --build "$build" -j"$jobs" --target "${targets[@]}"
bin=$build/bench
# The reader again, as ./build.sh run builds it (RelWithDebInfo): its scans must not depend on
# the optimisation level.
quiet cmake -S "$repo" -B "$build-rwdi" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZORVIK_BENCH=ON -DZORVIK_BUILD_GUI=OFF -DBUILD_TESTING=OFF
quiet cmake --build "$build-rwdi" -j"$jobs" --target bench_readcount

# Everything the runs write stays in the build folder, on the disk users save to: a
# RAM-backed /tmp would make every flush to disk free.
work=$build/bench-run
mkdir -p "$work/save"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work/runtime}
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
if [ ! -f "$work/mixed.js" ] || [ "$bin/bench_makefiles" -nt "$work/mixed.js" ]; then
    quiet "$bin/bench_makefiles" "$work/items.js" "$work/mixed.js"
fi

rows=()
row() { rows+=("$(printf '%s|%s|%s|%s|%s|%s' "$@")"); }

# ratio OURS BASE TARGET -> "ratio|verdict"
judge() {
    awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN {
        r = a / b
        printf "%.2f|%s", r, (t == "" ? "" : (r <= t ? "ok" : "MISSED"))
    }'
}

# A time in ms to three figures or so.
ms() {
    awk -v v="$1" 'BEGIN { printf (v >= 100 ? "%.0f ms" : v >= 10 ? "%.1f ms" : "%.2f ms"), v }'
}

# A size given in KiB, in MiB.
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }

# peak_row LABEL GOAL_MIB COMMAND... -> a row of the command's peak memory against its goal
peak_row() {
    local label=$1 goal=$2 rss
    shift 2
    /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null
    rss=$(cat "$work/rss")
    row "$label" "$(mib "$rss")" "" \
        "$(awk -v a="$rss" -v g="$goal" 'BEGIN { printf "|%s", (a <= g * 1024 ? "ok" : "MISSED") }')" \
        "<= $goal MiB"
}

# Median times in ms from hyperfine's CSV, in the order of its commands.
hyperfine_medians() {
    awk -F, 'NR > 1 { printf "%.3f ", $4 * 1000 }' "$1"
}

# Median real time in ms of one benchmark from Google Benchmark's CSV.
gbench_median() {
    awk -F, -v name="\"$2_median\"" '
        $1 == name {
            t = $3; u = $5; gsub(/"/, "", u)
            printf "%.3f", t * (u == "ns" ? 1e-6 : u == "us" ? 1e-3 : u == "s" ? 1000 : 1)
        }' "$1"
}

# --- 1. Reading --------------------------------------------------------------------------
# grep's output must go to a pipe: with its output on /dev/null GNU grep stops at the first
# match, even with -c. LC_ALL=C spares grep checking the bytes as UTF-8: the harder baseline.
for file in mixed items; do
    ours=$("$bin/bench_readcount" "$work/$file.js")
    theirs=$(LC_ALL=C grep -c option "$work/$file.js")
    if [ "$ours" != "$theirs" ]; then
        echo "$file.js: we count $ours items, grep $theirs lines" >&2
        exit 1
    fi
    LC_ALL=C quiet hyperfine -N --output=pipe --warmup 3 --runs "$runs" \
        --export-csv "$work/read-$file.csv" \
        -n zorvik "'$bin/bench_readcount' '$work/$file.js'" \
        -n grep "grep -c option '$work/$file.js'"
    read -r a b <<<"$(hyperfine_medians "$work/read-$file.csv")"
    if [ $file = mixed ]; then
        size=$(($(stat -c %s "$work/$file.js") >> 20))
        row "1. read: $size MiB script, $ours items" "$(ms "$a")" "grep -c: $(ms "$b")" "$(judge "$a" "$b" 1.0)" "<= 1.00"
    else
        row "   read: the $ours-item file alone" "$(ms "$a")" "grep -c: $(ms "$b")" "$(judge "$a" "$b" "")" ""
        items_read=$a
    fi
done

# --- 2. Saving ---------------------------------------------------------------------------
gbench=(--benchmark_repetitions="$runs" --benchmark_enable_random_interleaving=true
    --benchmark_report_aggregates_only=true --benchmark_out_format=csv)
quiet "$bin/bench_save" "${gbench[@]}" --benchmark_min_time=0.2 \
    --benchmark_out="$work/save.csv" "$work/save"
a=$(gbench_median "$work/save.csv" BM_SafeSave/real_time)
b=$(gbench_median "$work/save.csv" BM_PlainWrite/real_time)
c=$(gbench_median "$work/save.csv" BM_BareSafeSave/real_time)
row "2. save 1000 items, safe save" "$(ms "$a")" "write+fsync: $(ms "$b")" "$(judge "$a" "$b" 1.1)" "<= 1.10"
row "   (its steps done bare)" "$(ms "$c")" "write+fsync: $(ms "$b")" "$(judge "$c" "$b" "")" ""

# save_check PROGRAM COUNT WAY: one of the programs that save again and again, in one of the
# three ways a save reaches the disk, stopping the run when it broke a rule; figure reads what
# it printed.
save_check() {
    "$bin/$1" "$work" "$2" "$3" >"$work/$1.txt" || {
        cat "$work/$1.txt" >&2
        echo "failed: $1 $2 $3 broke a file, left files behind or failed a save" >&2
        exit 1
    }
}
figure() { sed -n "s/^$2: \([0-9]*\).*/\1/p" "$work/$1.txt"; }

# Saves killed at random moments: a read must always give the old or the new menu whole (the
# file, or a torn file's kept copy), and files of ours must never pile up. KILLS (default 300)
# sets their number per way.
kills=${KILLS:-300}
for way in unnamed named inplace; do
    save_check bench_killsave "$kills" $way
    row "   killed, $way: reads of neither menu" "$(figure bench_killsave 'reads of neither menu')" \
        "of $kills kills" "|ok" "0"
    row "     torn files, their kept copy whole" "$(figure bench_killsave 'torn files')" \
        "read from the copy" "|" ""
    row "     kills that left a file of ours" \
        "$(figure bench_killsave 'kills that left a file of ours')" "removed by the next save" \
        "|ok" "<= 1 at once"
done

# Two saves at once, of one file or of two in one folder, RACES rounds (default 500) per way:
# every file one menu whole, no save failed, and every read made beside them one menu whole.
races=${RACES:-500}
for way in unnamed named inplace; do
    save_check bench_racesave "$races" $way
    row "   at once, $way: files of neither menu" "$(figure bench_racesave 'files of neither menu')" \
        "of $races rounds" "|ok" "0"
    row "     children with a failed save" "$(figure bench_racesave 'children with a failed save')" \
        "" "|ok" "0"
    row "     reads beside them, of neither menu" \
        "$(figure bench_racesave 'reads of neither menu')" \
        "of $(sed -n 's/^reads of neither menu: [0-9]* of \([0-9]*\)/\1/p' "$work/bench_racesave.txt") reads" \
        "|ok" "0"
done

if [ $gui = 1 ]; then
    # --- 3. Refilling the lists ----------------------------------------------------------
    quiet "$bin/bench_lists" "${gbench[@]}" --benchmark_min_time=0.2 \
        --benchmark_out="$work/lists.csv"
    a=$(gbench_median "$work/lists.csv" BM_FromArrayToLists)
    b=$(gbench_median "$work/lists.csv" BM_BareListAndCombo)
    row "3. FromArrayToLists(1000)" "$(ms "$a")" "bare widgets: $(ms "$b")" "$(judge "$a" "$b" 1.3)" "<= 1.30"

    # Undo and redo, each pair with the events it causes; the goal is a time, an undo of at most
    # 50 ms, which the pair meets when it takes at most 50 ms, the refill shows what a menu
    # shown anew costs beside it.
    quiet "$bin/bench_undo" "${gbench[@]}" --benchmark_min_time=0.2 \
        --benchmark_out="$work/undo.csv"
    b=$(gbench_median "$work/undo.csv" BM_FromArrayToLists)
    for step in Delete Typing New; do
        case $step in
        Delete) label="a deletion" ;;
        Typing) label="typing in a caption" ;;
        New) label="a new menu over 1000 items" ;;
        esac
        a=$(gbench_median "$work/undo.csv" "BM_UndoRedo$step")
        verdict=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f|%s", a / b, (a <= 50 ? "ok" : "MISSED") }')
        row "   undo + redo of $label" "$(ms "$a")" "refill: $(ms "$b")" "$verdict" "<= 50 ms"
    done

    # Several items at once, with the events each command causes; the goals are times, the
    # refill of the same run beside them.
    quiet "$bin/bench_block" "${gbench[@]}" --benchmark_min_time=0.2 \
        --benchmark_out="$work/block.csv"
    b=$(gbench_median "$work/block.csv" BM_FromArrayToLists)
    for step in MoveBlockOf100 Paste500; do
        case $step in
        MoveBlockOf100) label="moving 100 chosen items one place" goal=16 ;;
        Paste500) label="pasting 500 items into 500" goal=50 ;;
        esac
        a=$(gbench_median "$work/block.csv" "BM_$step")
        verdict=$(awk -v a="$a" -v b="$b" -v g="$goal" 'BEGIN { printf "%.2f|%s", a / b, (a <= g ? "ok" : "MISSED") }')
        row "   $label" "$(ms "$a")" "refill: $(ms "$b")" "$verdict" "<= $goal ms"
    done

    # --- 4. Start-up ---------------------------------------------------------------------
    # Started from a folder among others, each with content: the directory list box must
    # read the folder it shows and no other.
    start=$work/start/site/current
    for d in "$start"/sub{1..20}/inner "$work/start/site/sibling"/{a,b,c}; do
        mkdir -p "$d"
        touch "$d/page.htm"
    done
    # Qt's offscreen platform: no display needed, and none of a display's fixed costs, so
    # the window's own share shows in full.
    export QT_QPA_PLATFORM=offscreen
    (cd "$start" && quiet hyperfine -N --warmup 3 --runs "$runs" --export-csv "$work/start.csv" \
        -n zorvik "'$bin/bench_startup' zorvik" -n bare "'$bin/bench_startup' bare" \
        -n text "'$bin/bench_startup' text")
    read -r a b c <<<"$(hyperfine_medians "$work/start.csv")"
    row "4. start-up to exposed window" "$(ms "$a")" "bare QWidget: $(ms "$b")" "$(judge "$a" "$b" 1.25)" "<= 1.25"
    row "   (a main window with menu and label)" "$(ms "$c")" "bare QWidget: $(ms "$b")" "$(judge "$c" "$b" "")" ""
    # The same on an X server, where a real window is mapped, as on a desktop.
    if command -v xvfb-run >/dev/null; then
        (cd "$start" && QT_QPA_PLATFORM=xcb quiet xvfb-run -a -s "-screen 0 1280x1024x24" \
            hyperfine -N --warmup 3 --runs "$runs" --export-csv "$work/start-x.csv" \
            -n zorvik "'$bin/bench_startup' zorvik" -n bare "'$bin/bench_startup' bare")
        read -r a b <<<"$(hyperfine_medians "$work/start-x.csv")"
        row "   start-up on X (Xvfb)" "$(ms "$a")" "bare QWidget: $(ms "$b")" "$(judge "$a" "$b" 1.25)" "<= 1.25"
    fi

    peak() {
        for _ in 1 2 3 4 5 6 7; do
            (cd "$start" && /usr/bin/time -f %M -o "$work/rss" "$bin/bench_startup" "$1" \
                >/dev/null 2>&1)
            cat "$work/rss"
        done | sort -n | sed -n 4p
    }
    a=$(peak zorvik)
    b=$(peak bare)
    verdict=$(awk -v a="$a" -v b="$b" \
        'BEGIN { d = (a - b) / 1024; printf "%+.1f MiB|%s", d, (d <= 8 ? "ok" : "MISSED") }')
    row "   peak memory (max RSS)" "$(mib "$a")" "bare QWidget: $(mib "$b")" "$verdict" "<= +8 MiB"

    if command -v strace >/dev/null; then
        (cd "$start" && strace -f -qq -e trace=openat -o "$work/strace.txt" \
            "$bin/bench_startup" zorvik >/dev/null 2>&1)
        read_dirs=$(grep O_DIRECTORY "$work/strace.txt" | grep -v ENOENT |
            grep -oE '"[^"]*"' | tr -d '"' | grep -E "^$work/start|^[^/]" | sort -u || true)
        count=$(printf '%s' "$read_dirs" | grep -c . || true)
        if [ "$read_dirs" = "$start" ]; then
            row "   folders the directory list box reads" "1" "the one it shows" "|ok" "1"
        else
            row "   folders the directory list box reads" "$count" "$(echo $read_dirs)" "|MISSED" "1"
        fi
    else
        row "   folder check: strace missing (apt-get install strace)" "" "" "|" ""
    fi
fi

# --- 5. Checking every link ----------------------------------------------------------------
# Warm: the site's folders are in the cache after the first of many runs. The goal is a
# time, not a ratio; the bare stat calls show how much of it is the file system's.
quiet "$bin/bench_linkcheck" "${gbench[@]}" --benchmark_min_time=0.2 \
    --benchmark_out="$work/links.csv" "$work/links"
a=$(gbench_median "$work/links.csv" BM_CheckAllLinks/real_time)
b=$(gbench_median "$work/links.csv" BM_BareStat/real_time)
verdict=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f|%s", a / b, (a <= 50 ? "ok" : "MISSED") }')
row "5. check all links of 1000 items, warm" "$(ms "$a")" "bare stat x1000: $(ms "$b")" "$verdict" "<= 50 ms"

# --- 5b. The site's pages out of the menu --------------------------------------------------
# A site of 10,000 pages in three encodings and one page of 200 MB, searched with an empty menu
# so that every page is titled, warm, against find listing the same files. The goal is a time;
# the ratio shows how much beyond walking the folders the titles cost.
pages_site=$work/site-pages
if [ ! -d "$pages_site" ] || [ "$bin/bench_sitepages" -nt "$pages_site" ]; then
    quiet "$bin/bench_sitepages" make "$pages_site"
fi
ours=$("$bin/bench_sitepages" run "$pages_site")
theirs=$(find "$pages_site" -type f \( -name '*.htm' -o -name '*.html' \) | wc -l)
if [ "$ours" != "$theirs" ]; then
    echo "site pages: we list $ours pages, find $theirs files" >&2
    exit 1
fi
quiet hyperfine -N --output=pipe --warmup 2 --runs "$runs" --export-csv "$work/sitepages.csv" \
    -n zorvik "'$bin/bench_sitepages' run '$pages_site'" \
    -n find "find '$pages_site' -type f ( -name *.htm -o -name *.html )"
read -r a b <<<"$(hyperfine_medians "$work/sitepages.csv")"
verdict=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f|%s", a / b, (a <= 2000 ? "ok" : "MISSED") }')
row "5b. $ours site pages found and titled" "$(ms "$a")" "find: $(ms "$b")" "$verdict" "<= 2 s"
/usr/bin/time -f %M -o "$work/rss" "$bin/bench_sitepages" run "$pages_site" >/dev/null
row "   its peak memory, a 200 MB page among them" "$(mib "$(cat "$work/rss")")" "" "|" ""
# Three hundred names of one page whose title is 1 MiB: the page is read once, and of its title
# only what a list shows is kept.
links_site=$work/site-links
quiet "$bin/bench_sitepages" links "$links_site"
quiet hyperfine -N --output=pipe --warmup 1 --runs "$runs" --export-csv "$work/sitelinks.csv" \
    -n zorvik "'$bin/bench_sitepages' run '$links_site'" \
    -n find "find '$links_site' -type f -name *.htm"
read -r a b <<<"$(hyperfine_medians "$work/sitelinks.csv")"
verdict=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f|%s", a / b, (a <= 5000 ? "ok" : "MISSED") }')
row "   300 links to one page with a 1 MiB title" "$(ms "$a")" "find: $(ms "$b")" "$verdict" "<= 5 s"
peak_row "   its peak memory" 128 "$bin/bench_sitepages" run "$links_site"
# A page of 1 GiB of NUL bytes imported: read through in bounded memory, against cat reading it.
huge_page=$work/huge-page.htm
truncate -s 1G "$huge_page"
quiet hyperfine -N --output=pipe --runs 3 --export-csv "$work/import.csv" \
    -n zorvik "'$bin/bench_sitepages' import '$huge_page'" -n cat "cat '$huge_page'"
read -r a b <<<"$(hyperfine_medians "$work/import.csv")"
row "   import of a 1 GiB page of NUL bytes" "$(ms "$a")" "cat: $(ms "$b")" "$(judge "$a" "$b" "")" ""
peak_row "   its peak memory" 64 "$bin/bench_sitepages" import "$huge_page"
rm -f "$huge_page"
# Finding, as the find line does at every key: the goal is a time, the bare byte search of the
# same word in the same texts shows what the decoding and the letter case cost beside it.
quiet "$bin/bench_find" "${gbench[@]}" --benchmark_min_time=0.2 --benchmark_out="$work/find.csv"
a=$(gbench_median "$work/find.csv" BM_FindItems)
b=$(gbench_median "$work/find.csv" BM_BareFind)
verdict=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f|%s", a / b, (a <= 5 ? "ok" : "MISSED") }')
row "   find in 1000 items (captions and links)" "$(ms "$a")" "bare byte search: $(ms "$b")" "$verdict" "<= 5 ms"

if [ $gui = 1 ]; then
    # --- 6. Long captions -----------------------------------------------------------------
    # The window's steps with a menu whose pre-selected caption is 5 MB or 50 MB long, next to
    # the ordinary 1000-item menu. Each step is one wait of the user's, so its goal is absolute:
    # no step may hold the window for more than a second. Medians of CAPTION_RUNS (default 5)
    # runs, each in a fresh process, on the offscreen platform and on an X server.
    caption_runs=${CAPTION_RUNS:-5}
    # caption_steps PLATFORM MODE [BYTES] -> "read paint choose type" medians in ms
    caption_steps() {
        local platform=$1 step
        shift
        for _ in $(seq "$caption_runs"); do
            if [ "$platform" = xcb ]; then
                QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
                    "$bin/bench_caption" "$@" "$work/caption.js"
            else
                QT_QPA_PLATFORM=offscreen "$bin/bench_caption" "$@" "$work/caption.js"
            fi
        done >"$work/caption.txt" 2>/dev/null
        for step in read paint choose type; do
            awk -v s=$step '$1 == s { print $2 }' "$work/caption.txt" | sort -n |
                awk '{ v[NR] = $1 } END { printf "%s ", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
        done
    }
    platforms=(offscreen)
    command -v xvfb-run >/dev/null && platforms+=(xcb)
    for platform in "${platforms[@]}"; do
        read -r o_read o_paint o_choose o_type <<<"$(caption_steps "$platform" ordinary)"
        for mb in 5 50; do
            read -r c_read c_paint c_choose c_type <<<"$(caption_steps "$platform" caption $((mb * 1000000)))"
            place=$([ "$platform" = xcb ] && echo "X" || echo "offscreen")
            for step in paint choose type; do
                case $step in
                    paint) label="first paint"; a=$c_paint; b=$o_paint ;;
                    choose) label="row choice"; a=$c_choose; b=$o_choose ;;
                    type) label="key in caption"; a=$c_type; b=$o_type ;;
                esac
                verdict=$(awk -v a="$a" 'BEGIN { print (a <= 1000 ? "ok" : "MISSED") }')
                row "6. $mb MB caption ($place): $label" "$(ms "$a")" "1000 items: $(ms "$b")" "|$verdict" "<= 1 s"
            done
        done
    done
    # The window's memory with one caption of 256 MiB, read, shown, chosen, typed into and
    # saved: its peak above the ordinary menu's, against the caption's size.
    big=$((256 << 20))
    peak_of() {
        QT_QPA_PLATFORM=offscreen "$bin/bench_caption" "$@" "$work/caption.js" 2>/dev/null |
            awk '$1 == "peak_kib" { print $2 }'
    }
    base=$(peak_of ordinary)
    peak=$(peak_of caption $big)
    row "6. 256 MiB caption: window's peak memory" "$((peak / 1024)) MiB" \
        "1000 items: $((base / 1024)) MiB" "$(judge $((peak - base)) $((big / 1024)) 2)" \
        "<= 2x the caption above the ordinary"
fi

# --- 7. Files made to hurt ------------------------------------------------------------------
# Each against the ordinary 1000-item menu (or a one-line Options.ini), judged by the time a
# user may wait (1 s) and the memory a read may take (64 MiB, or a long line's own size). The
# files are made here, in TMPDIR, and removed afterwards: two of them are 2 GiB.
hostile=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-bench-XXXXXX")
trap 'rm -rf "$hostile"' EXIT
big_runs=${BIG_RUNS:-3}

# Median time in ms of one command, run big_runs times.
time_of() {
    LC_ALL=C quiet hyperfine -N --output=pipe --warmup 1 --runs "$big_runs" \
        --export-csv "$hostile/t.csv" "$1"
    hyperfine_medians "$hostile/t.csv"
}
# Peak memory (max RSS) of one command, in KiB.
peak_of() {
    /usr/bin/time -f %M -o "$hostile/rss" "$@" >/dev/null 2>&1
    cat "$hostile/rss"
}
within() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { printf "%.1f|%s", a / b, (a <= t ? "ok" : "MISSED") }'; }

# caption_file NAME BYTES: a menu of one item whose caption is BYTES long.
caption_file() {
    {
        printf "document.writeln('<option value=\"big.htm\">"
        head -c "$2" /dev/zero | tr '\0' 'c'
        printf "</option>');\r\n"
    } >"$hostile/$1.js"
}
caption_file caption 52428800
caption_file line256 268435456
truncate -s 2G "$hostile/no-line-end.js"
# Ordinary script lines without an item, 2 GiB of them.
awk 'BEGIN { for (i = 0; i < 16384; i++) printf "document.writeln(\"<p>line %06d of a long page</p>\");\r\n", i }' \
    >"$hostile/block"
for _ in $(seq 1 $((2147483648 / $(stat -c %s "$hostile/block")))); do cat "$hostile/block"; done \
    >"$hostile/no-item.js"

base_rss=$(peak_of "$bin/bench_readcount" "$work/items.js")
number="7."
for file in caption line256 no-line-end no-item; do
    case $file in
    caption) name="menu with one 50 MB caption" ;;
    line256) name="menu with one 256 MiB caption" ;;
    no-line-end) name="2 GiB without a line end" ;;
    no-item) name="2 GiB without an item" ;;
    esac
    t=$(time_of "'$bin/bench_readcount' '$hostile/$file.js'")
    m=$(peak_of "$bin/bench_readcount" "$hostile/$file.js")
    # The captions' goal is their time and their memory (the line held once); the 2 GiB
    # files' is their memory.
    case $file in
    caption)
        row "$number read: $name" "$(ms "$t")" "1000 items: $(ms "$items_read")" "$(within "$t" "$items_read" 1000)" "<= 1 s"
        row "   its peak memory" "$(mib "$m")" "1000 items: $(mib "$base_rss")" "$(awk -v a="$m" -v b="$base_rss" 'BEGIN { printf "%.1f|", a / b }')" ""
        ;;
    line256)
        row "$number read: $name" "$(ms "$t")" "1000 items: $(ms "$items_read")" "$(awk -v a="$t" -v b="$items_read" 'BEGIN { printf "%.1f|", a / b }')" ""
        row "   its peak memory" "$(mib "$m")" "1000 items: $(mib "$base_rss")" "$(within "$m" "$base_rss" $((256 * 1024 + 32768)))" "<= +32 MiB"
        # The commands for a shell print the caption as they read it: at most 1.2 times the
        # line plus what the program takes anyway, measured as its peak listing 1000 items.
        if [ $gui = 1 ]; then
            list_rss=$(peak_of "$build/app/zorvik" --list "$work/items.js")
            limit=$(awk -v b="$list_rss" 'BEGIN { printf "%d", 1.2 * 256 * 1024 + b }')
            for command in list check; do
                case $command in
                list) m2=$(peak_of "$build/app/zorvik" --list "$hostile/$file.js") ;;
                check)
                    mkdir -p "$hostile/site" && touch "$hostile/site/big.htm"
                    m2=$(peak_of "$build/app/zorvik" --check "$hostile/$file.js" --site "$hostile/site")
                    ;;
                esac
                row "   zorvik --$command: its peak memory" "$(mib "$m2")" "1.2 x line + --list of 1000: $(mib "$limit")" "$(within "$m2" "$limit" "$limit")" "<= 1.0"
            done
        fi
        "$bin/bench_readcount" --progress "$hostile/$file.js" >"$hostile/gap"
        gap=$(sed -n 2p "$hostile/gap")
        row "   longest wait between progress calls" "$(ms "$gap")" "" "|$(awk -v g="$gap" 'BEGIN { print (g <= 500 ? "ok" : "MISSED") }')" "<= 0.5 s"
        ;;
    no-line-end)
        row "$number read: $name" "$(ms "$t")" "1000 items: $(ms "$items_read")" "$(awk -v a="$t" -v b="$items_read" 'BEGIN { printf "%.1f|", a / b }')" ""
        row "   its peak memory" "$(mib "$m")" "1000 items: $(mib "$base_rss")" "$(within "$m" "$base_rss" 65536)" "<= 64 MiB"
        t2=$(time_of "'$build-rwdi/bench/bench_readcount' '$hostile/$file.js'")
        row "   read in the RelWithDebInfo build" "$(ms "$t2")" "Release: $(ms "$t")" "$(within "$t2" "$t" 4000)" "<= 4 s"
        ;;
    *)
        row "$number read: $name" "$(ms "$t")" "1000 items: $(ms "$items_read")" "$(awk -v a="$t" -v b="$items_read" 'BEGIN { printf "%.1f|", a / b }')" ""
        row "   its peak memory" "$(mib "$m")" "1000 items: $(mib "$base_rss")" "$(within "$m" "$base_rss" 65536)" "<= 64 MiB"
        ;;
    esac
    number="  "
    rm -f "$hostile/$file.js"
done

# Options.ini: a 256 MiB value, 500,000 lines naming 5,000 folders in turn, and 500,000 lines
# spelling them 100 ways each ("/./" repeated, a trailing "/").
mkdir -p "$hostile/folder" "$hostile/one" "$hostile/long" "$hostile/lines" "$hostile/spellings"
(cd "$hostile/folder" && seq -f 'sub%04g' 1 5000 | xargs mkdir)
printf 'LocalHomeDir=%s\r\n' "$hostile/folder" >"$hostile/one/Options.ini"
{
    printf 'LocalHomeDir='
    head -c 268435456 /dev/zero | tr '\0' 'a'
    printf '\r\n'
} >"$hostile/long/Options.ini"
awk -v dir="$hostile/folder" 'BEGIN { for (i = 0; i < 500000; i++) printf "LocalHomeDir=%s/sub%04d\r\n", dir, i % 5000 + 1 }' \
    >"$hostile/lines/Options.ini"
awk -v dir="$hostile/folder" 'BEGIN { for (i = 0; i < 500000; i++) { k = int(i / 5000); s = ""; for (j = 0; j < k; j++) s = s "/."; printf "LocalHomeDir=%s%s/sub%04d%s\r\n", dir, s, i % 5000 + 1, (k % 2 ? "/" : "") } }' \
    >"$hostile/spellings/Options.ini"
for dir in one long lines spellings; do
    "$bin/bench_settings" "$hostile/$dir" >"$hostile/said"
    said=$(cat "$hostile/said")
    case $dir in
    one | lines | spellings) want="told 1, code 0" ;;
    long) want="told 0, code 3" ;;
    esac
    if [ "$said" != "$want" ]; then
        echo "Options.ini ($dir): $said, not $want" >&2
        exit 1
    fi
done
one=$(time_of "'$bin/bench_settings' '$hostile/one'")
for dir in long lines spellings; do
    case $dir in
    long) name="a 256 MiB value" ;;
    lines) name="500,000 lines, 5,000 folders" ;;
    spellings) name="500,000 distinct spellings" ;;
    esac
    t=$(time_of "'$bin/bench_settings' '$hostile/$dir'")
    row "   settings: $name" "$(ms "$t")" "one line: $(ms "$one")" "$(within "$t" "$one" 1000)" "<= 1 s"
    if [ $dir = long ]; then
        m=$(peak_of "$bin/bench_settings" "$hostile/$dir")
        one_rss=$(peak_of "$bin/bench_settings" "$hostile/one")
        row "   its peak memory" "$(mib "$m")" "one line: $(mib "$one_rss")" "$(within "$m" "$one_rss" 65536)" "<= 64 MiB"
    fi
done

# --- Report ------------------------------------------------------------------------------
echo "Zorvik benchmarks: medians of $runs runs each, Release build in $build"
printf '%s\n' "${rows[@]}" | awk -F'|' '
    BEGIN { printf "%-42s %11s  %-26s %8s  %-9s %s\n", "figure", "ours", "baseline", "ratio", "target", "" }
    { printf "%-42s %11s  %-26s %8s  %-9s %s\n", $1, $2, $3, $4, $6, $5 }'
