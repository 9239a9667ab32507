#!/usr/bin/env bash
# Replaces data/SP500.csv with a newer S&P 500 constituents file of the same
# columns, after checking it with the program's own parser. A file that fails
# the check is reported line by line and data/SP500.csv stays as it was.
#
#     scripts/update_sp500.sh path/to/constituents.csv
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 NEW-CONSTITUENTS.csv" >&2
  exit 2
fi
new=$(realpath "$1")
cd "$(dirname "$0")/.."
scripts/setup.sh test
cmake --fresh -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)" --target sorvelle_update_constituents >/dev/null
build/index_list/sorvelle_update_constituents "$new" data/SP500.csv
