#!/usr/bin/env bash
# Installs what is missing, builds, and starts the invoicing program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  # No screen: run under a virtual one so the program still starts.
  exec xvfb-run -a build/bin/morvane "$@"
fi
exec build/bin/morvane "$@"
