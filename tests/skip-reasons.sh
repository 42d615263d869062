#!/bin/sh
# Prints each test that ctest skipped with the reason the test gave: ctest itself says only that
# it was skipped. The reason is read from ctest's JUnit report (ctest --output-junit): the line
# after gtest's "Skipped", or a script's line beginning "skipped: ".
# Usage: tests/skip-reasons.sh REPORT.xml
set -eu
[ -f "$1" ] || exit 0
awk '
function decode(text) {
    gsub(/&lt;/, "<", text); gsub(/&gt;/, ">", text); gsub(/&quot;/, "\"", text)
    gsub(/&apos;/, "\047", text); gsub(/&amp;/, "\\&", text)
    return text
}
/<testcase / {
    name = $0
    sub(/.*<testcase name="/, "", name)
    sub(/".*/, "", name)
    skipped = 0; inOutput = 0; reason = ""; previous = ""
}
/<skipped/ { skipped = 1 }
{
    line = $0
    if (sub(/.*<system-out>/, "", line))
        inOutput = 1
    if (inOutput) {
        ends = sub(/<\/system-out>.*/, "", line)
        if (reason == "" && line ~ /^skipped: /)
            reason = substr(line, 10)
        else if (reason == "" && previous ~ /: Skipped$/)
            reason = line
        previous = line
        if (ends)
            inOutput = 0
    }
}
/<\/testcase>/ && skipped {
    if (count++ == 0)
        print "Skipped tests, and why:"
    print "    " decode(name) ": " (reason == "" ? "(the test gave no reason)" : decode(reason))
}
' "$1"
