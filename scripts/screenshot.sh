#!/usr/bin/env bash
# Redraws docs/screenshot.png: the window after a pull of the statement
# service's recorded answers (tests/data/service_answers), served by the tests'
# fake service on 127.0.0.1, in a real X server (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
cmake --fresh -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)" --target sorvelle_screenshot
mkdir -p docs
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1200x24" \
    build/tests/tools/sorvelle_screenshot docs/screenshot.png
echo "wrote docs/screenshot.png"
