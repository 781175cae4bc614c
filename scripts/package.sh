#!/usr/bin/env bash
# Installs what is missing, builds the optimised programs and packs them, with their menu entry,
# icons, AppStream metadata and man pages, into a Debian package. Prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh >&2
cmake --preset release >/dev/null
cmake --build --preset release -j "${PELMORA_JOBS:-$(nproc)}" >&2
rm -f build/release/pelmora_*.deb
(cd build/release && cpack -G DEB >/dev/null)
ls "$PWD"/build/release/pelmora_*.deb
