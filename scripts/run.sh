#!/usr/bin/env bash
# Installs what building and running need, builds Sorvelle and opens its window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run
cmake --fresh -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DSORVELLE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build --parallel "$(nproc)"
exec build/sorvelle
