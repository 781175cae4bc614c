#!/usr/bin/env bash
# Runs the window program on a virtual display with a private session bus and the accessibility bus
# of at-spi2-core, and checks through AT-SPI what a screen reader finds (tests/ui/screenreader/).
# usage: scripts/check-screen-reader.sh PATH/TO/pelmora
set -euo pipefail
cd "$(dirname "$0")/.."
exe=$(realpath "$1")
# Debian's Python, which has the AT-SPI bindings, whatever python3 comes first on the PATH.
exec xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- \
    /usr/bin/python3 tests/ui/screenreader/check_screen_reader.py "$exe"
