#!/usr/bin/env bash
# Prints, one per line, the packages that a package list (scripts/packages.txt
# unless LIMENTOR_PACKAGE_LIST names another) gives for the purposes named as
# arguments ("build", "test").
set -euo pipefail
list="${LIMENTOR_PACKAGE_LIST:-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/packages.txt}"
for purpose in "$@"; do
    while read -r line; do
        line="${line%%#*}"
        [[ "$line" == "$purpose:"* ]] || continue
        for p in ${line#*:}; do echo "$p"; done
    done < "$list"
done
