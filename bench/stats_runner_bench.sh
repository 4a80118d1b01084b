#!/bin/sh
# Times limentor-stats against libxml2 alone over one synthetic program folder.
#
#   stats_runner_bench.sh LIMENTOR_STATS [FOLDER] [TEACHERS] [RUNS]
#
# The folder (default /tmp/limentor-stats-bench) is generated once by
# make_program_folder.py with TEACHERS registered teachers (default 2000),
# each copy holding several interviews of a 40-block methodology. Each of the
# RUNS rounds (default 5) times `xmllint --noout` over every file the runner
# reads (the template, the register and every copy) and then
# `limentor-stats FOLDER --all-interviews` (common mode, every interview
# counted, the copies read on every core), and for comparison the same
# with --threads 1 (one copy after the other). Prints the medians, the peak
# memory, the machine's load and whether the goals hold: at most 0.6 times
# xmllint's time (on 2 cores), under 200 MB. The outputs of both runs must
# be the same. Use a Release build.
set -eu

runner=${1:?usage: stats_runner_bench.sh LIMENTOR_STATS [FOLDER] [TEACHERS] [RUNS]}
folder=${2:-/tmp/limentor-stats-bench}
teachers=${3:-2000}
runs=${4:-5}
here=$(cd "$(dirname "$0")" && pwd)

. "$here/program_folder.sh"
ensure_program_folder "$folder" "$teachers"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ls "$folder"/Files/results/*.xml > "$work/copies"
copies=$(wc -l < "$work/copies")
bytes=$(cat "$folder"/Files/results/*.xml | wc -c)
echo "copies: $copies, $((bytes / 1048576)) MB"

# One warm-up of each, so that both read from the page cache.
xargs xmllint --noout "$folder/Files/DefaultSettings.xml" "$folder/Files/AnalysisData.xml" < "$work/copies"
"$runner" "$folder" --all-interviews --threads 1 > "$work/expected" 2> "$work/stderr" || {
    echo "limentor-stats failed:"; cat "$work/stderr"; exit 1; }
load_before=$(cut -d' ' -f1 /proc/loadavg 2>/dev/null || echo "?")

i=0
while [ "$i" -lt "$runs" ]; do
    # xargs passes every file to one xmllint (the list fits one command line).
    /usr/bin/time -f "%e %M" -o "$work/t" sh -c \
        "xargs -x xmllint --noout '$folder/Files/DefaultSettings.xml' '$folder/Files/AnalysisData.xml' < '$work/copies'"
    cat "$work/t" >> "$work/xmllint"
    /usr/bin/time -f "%e %M" -o "$work/t" "$runner" "$folder" --all-interviews > "$work/out" 2> /dev/null
    cat "$work/t" >> "$work/stats"
    cmp -s "$work/out" "$work/expected" || { echo "limentor-stats on every core gave another result"; exit 1; }
    /usr/bin/time -f "%e %M" -o "$work/t" "$runner" "$folder" --all-interviews --threads 1 > "$work/out" 2> /dev/null
    cat "$work/t" >> "$work/serial"
    cmp -s "$work/out" "$work/expected" || { echo "limentor-stats --threads 1 gave another result"; exit 1; }
    i=$((i + 1))
done


xml_time=$(cut -d' ' -f1 "$work/xmllint" | median)
xml_mem=$(cut -d' ' -f2 "$work/xmllint" | peak)
stats_time=$(cut -d' ' -f1 "$work/stats" | median)
stats_mem=$(cut -d' ' -f2 "$work/stats" | peak)
serial_time=$(cut -d' ' -f1 "$work/serial" | median)
load_after=$(cut -d' ' -f1 /proc/loadavg 2>/dev/null || echo "?")

awk -v xt="$xml_time" -v xm="$xml_mem" -v st="$stats_time" -v sm="$stats_mem" -v se="$serial_time" -v runs="$runs" \
    -v cores="$(nproc)" -v l1="$load_before" -v l2="$load_after" 'BEGIN {
    ratio = st / xt
    printf "machine: %d cores, load average %s before, %s after\n", cores, l1, l2
    printf "xmllint --noout:                            median %.2f s, peak %.1f MB (%d runs)\n", xt, xm / 1024, runs
    printf "limentor-stats --all-interviews:            median %.2f s, peak %.1f MB\n", st, sm / 1024
    printf "limentor-stats --all-interviews --threads 1: median %.2f s (ratio %.2f)\n", se, se / xt
    printf "time ratio %.2f (goal <= 0.60): %s\n", ratio, ratio <= 0.6 ? "met" : "NOT MET"
    printf "peak memory (goal < 200 MB): %s\n", sm / 1024 < 200 ? "met" : "NOT MET"
}'
