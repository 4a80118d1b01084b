#!/bin/sh
# Times the district report against the count alone over one synthetic
# program folder.
#
#   report_bench.sh LIMENTOR_STATS [FOLDER] [TEACHERS] [RUNS]
#
# The folder (default /tmp/limentor-stats-bench) is the one
# stats_runner_bench.sh uses, generated once by make_program_folder.py with
# TEACHERS registered teachers (default 2000). Each of the RUNS rounds
# (default 5) times `limentor-stats FOLDER --all-interviews` (the count), then
# the same with `--report` into a PDF and into a .docx. The report reads the
# district, plans and dates in the count's own pass, so it may take at most
# 1.5 times the count. Prints the medians, the peak memory and whether the
# goal holds, with the CPU time (user and system) beside the time, which a
# busy machine disturbs less. The counts printed must be the same. Use a
# Release build.
set -eu

runner=${1:?usage: report_bench.sh LIMENTOR_STATS [FOLDER] [TEACHERS] [RUNS]}
folder=${2:-/tmp/limentor-stats-bench}
teachers=${3:-2000}
runs=${4:-5}
here=$(cd "$(dirname "$0")" && pwd)

. "$here/program_folder.sh"
ensure_program_folder "$folder" "$teachers"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One warm-up, so that every run reads from the page cache.
"$runner" "$folder" --all-interviews > "$work/expected" 2> "$work/stderr" || {
    echo "limentor-stats failed:"; cat "$work/stderr"; exit 1; }
load_before=$(cut -d' ' -f1 /proc/loadavg 2>/dev/null || echo "?")

i=0
while [ "$i" -lt "$runs" ]; do
    /usr/bin/time -f "%e %M %U %S" -o "$work/t" "$runner" "$folder" --all-interviews > "$work/out" 2> /dev/null
    cat "$work/t" >> "$work/count"
    for format in pdf docx; do
        /usr/bin/time -f "%e %M %U %S" -o "$work/t" "$runner" "$folder" --all-interviews --report "$work/report.$format" \
            > "$work/out" 2> "$work/stderr" || { echo "the $format report failed:"; cat "$work/stderr"; exit 1; }
        cat "$work/t" >> "$work/$format"
        cmp -s "$work/out" "$work/expected" || { echo "the $format report changed the counts"; exit 1; }
    done
    i=$((i + 1))
done


count_time=$(cut -d' ' -f1 "$work/count" | median)
pdf_time=$(cut -d' ' -f1 "$work/pdf" | median)
docx_time=$(cut -d' ' -f1 "$work/docx" | median)
pdf_mem=$(cut -d' ' -f2 "$work/pdf" | peak)
docx_mem=$(cut -d' ' -f2 "$work/docx" | peak)
count_mem=$(cut -d' ' -f2 "$work/count" | peak)
cpu() { awk '{ print $3 + $4 }' "$1" | median; }
count_cpu=$(cpu "$work/count")
pdf_cpu=$(cpu "$work/pdf")
docx_cpu=$(cpu "$work/docx")
load_after=$(cut -d' ' -f1 /proc/loadavg 2>/dev/null || echo "?")

awk -v ct="$count_time" -v pt="$pdf_time" -v dt="$docx_time" -v cm="$count_mem" -v pm="$pdf_mem" -v dm="$docx_mem" \
    -v cc="$count_cpu" -v pc="$pdf_cpu" -v dc="$docx_cpu" \
    -v runs="$runs" -v teachers="$teachers" -v cores="$(nproc)" -v l1="$load_before" -v l2="$load_after" 'BEGIN {
    printf "machine: %d cores, load average %s before, %s after; %d teachers, %d runs\n", cores, l1, l2, teachers, runs
    printf "count (--all-interviews):  median %.2f s (CPU %.2f s), peak %.1f MB\n", ct, cc, cm / 1024
    printf "count and PDF report:      median %.2f s (CPU %.2f s), peak %.1f MB (ratio %.2f, CPU %.2f)\n", pt, pc, pm / 1024, pt / ct, pc / cc
    printf "count and .docx report:    median %.2f s (CPU %.2f s), peak %.1f MB (ratio %.2f, CPU %.2f)\n", dt, dc, dm / 1024, dt / ct, dc / cc
    worst = pt > dt ? pt : dt
    printf "time ratio %.2f (goal <= 1.50): %s\n", worst / ct, worst / ct <= 1.5 ? "met" : "NOT MET"
}'
