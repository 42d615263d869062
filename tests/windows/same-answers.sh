#!/usr/bin/env bash
# The Windows build, run under wine, answers every command without a window as the Linux build
# does: the same bytes on standard output and standard error, and the same exit status, for
# menus given by Unix paths and by Windows ones (Z:\...).
#
#   same-answers.sh LINUX_ZORVIK WINDOWS_ZORVIK_EXE CORPUS_DIR
set -uo pipefail

linux=$1
windows=$2
corpus=$3
wine=/usr/lib/wine/wine64
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A site with Cyrillic names, pages in three encodings, and a menu that reaches some of them,
# one link in other letters than its file's.
site=$work/сайт
mkdir -p "$site/Новости" "$site/docs"
printf '<html><head><meta charset="windows-1251"><title>%s</title></head></html>' \
    "$(printf 'Итоги года' | iconv -f utf-8 -t cp1251)" >"$site/Новости/Итоги.htm"
printf '<html><head><meta charset="koi8-r"><title>%s</title></head></html>' \
    "$(printf 'Старые новости' | iconv -f utf-8 -t koi8-r)" >"$site/Новости/архив.html"
printf '<title>Главная</title><select name="nav"><option value="index.htm">Главная</option>'\
'<option value="Новости/Итоги.htm" selected>Итоги &amp; планы</option></select>' >"$site/index.htm"
printf '<title>Док</title>' >"$site/docs/Руководство.php"
{
    printf "document.writeln('<option value=\"index.htm\">Главная</option>');\r\n"
    printf "document.writeln('<option value=\"новости/итоги.htm\" selected>Итоги</option>');\r\n"
    printf "document.writeln('<option value=\"нет.htm\">Нет</option>');\r\n"
    printf "document.writeln('<option value=\"http://example.ru/\">Внешняя</option>');\r\n"
} | iconv -f utf-8 -t cp1251 >"$site/menu.js"

# The path as the Windows program is given it: the Unix one, or wine's drive Z: for the root.
as_windows() {
    printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"
}

# Each run on its own side; the Windows one with Windows paths where asked.
both() { # what, linux arguments..., "--windows--", windows arguments...
    local what=$1
    shift
    local linux_args=() windows_args=() side=linux
    for a in "$@"; do
        if [ "$a" = "--windows--" ]; then
            side=windows
            continue
        fi
        if [ $side = linux ]; then linux_args+=("$a"); else windows_args+=("$a"); fi
    done
    "$linux" "${linux_args[@]}" >"$work/linux.out" 2>"$work/linux.err"
    local linux_status=$?
    "$wine" "$windows" "${windows_args[@]}" >"$work/windows.out" 2>"$work/windows.err"
    local windows_status=$?
    if [ "$linux_status" != "$windows_status" ] || ! cmp -s "$work/linux.out" "$work/windows.out" ||
        ! cmp -s "$work/linux.err" "$work/windows.err"; then
        echo "DIFFERENT: $what (status $linux_status on Linux, $windows_status on Windows)"
        diff <(cat "$work/linux.out" "$work/linux.err") \
            <(cat "$work/windows.out" "$work/windows.err") | head -n 20
        failures=$((failures + 1))
    else
        echo "same: $what"
    fi
}

# The same arguments on both sides.
compare() { # what, arguments...
    local what=$1
    shift
    both "$what" "$@" --windows-- "$@"
}

for menu in "$corpus"/*.js; do
    compare "--list $(basename "$menu")" --list "$menu"
    both "--list $(basename "$menu"), a Windows path" --list "$menu" \
        --windows-- --list "$(as_windows "$menu")"
done
compare "--check" --check "$site/menu.js" --site "$site"
both "--check, Windows paths" --check "$site/menu.js" --site "$site" \
    --windows-- --check "$(as_windows "$site/menu.js")" --site "$(as_windows "$site")"
compare "--unlisted" --unlisted "$site/menu.js" --site "$site"
compare "--import" --import "$site/index.htm"
compare "--import --select" --import "$site/index.htm" --select nav
compare "--version" --version
compare "a menu that is not there" --list "$site/нет.js"
compare "a site folder that is not there" --check "$site/menu.js" --site "$site/нет"
compare "an unknown option" --chek "$site/menu.js"
compare "a value missing" --list
compare "two commands" --list a --check b
compare "--site without its command" --list "$site/menu.js" --site "$site"
# Help names the program as it was started; the rest of it is the same.
"$linux" --help | tail -n +2 >"$work/linux.help"
"$wine" "$windows" --help | tail -n +2 >"$work/windows.help"
if cmp -s "$work/linux.help" "$work/windows.help"; then
    echo "same: --help"
else
    echo "DIFFERENT: --help"
    diff "$work/linux.help" "$work/windows.help" | head -n 20
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || {
    echo "$failures answers differ"
    exit 1
}
