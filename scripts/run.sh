#!/usr/bin/env bash
# Installs what is missing, builds Pelmora and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
if [ -x build/release/ui/pelmora ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec build/release/ui/pelmora
fi
if [ -x build/release/ui/pelmora ]; then
  echo "No display found: showing what the window generates, with pelmora-gen, for the sample rows." >&2
fi
exec build/release/cli/pelmora-gen --settings examples/sheet-rows.ini examples/sheet-rows.utf8.tsv
