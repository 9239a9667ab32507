#!/usr/bin/env bash
# with_sanitizer_options.sh COMMAND...: runs COMMAND with the desktop tests'
# sanitizer options (sanitizer_options.sh).
set -euo pipefail
source "$(dirname "$0")/sanitizer_options.sh"
exec "$@"
