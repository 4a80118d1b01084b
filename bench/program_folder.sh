# Sourced by the limentor-stats benchmarks: the synthetic program folder,
# generated once per size by make_program_folder.py, and the median and the
# peak of a column of timings. The caller sets `here` to the bench folder.

# ensure_program_folder FOLDER TEACHERS
ensure_program_folder() {
    if [ ! -f "$1/.generated-$2" ]; then
        rm -rf "$1"
        echo "generating $2 teachers in $1 ..."
        /usr/bin/python3 "$here/make_program_folder.py" "$1" --teachers "$2"
        touch "$1/.generated-$2"
    fi
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
peak() { sort -n | tail -1; }
