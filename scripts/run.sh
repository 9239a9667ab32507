#!/usr/bin/env bash
# Installs what is missing, builds Sorvelle and opens its window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --fresh -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)" --target sorvelle
exec build/sorvelle
