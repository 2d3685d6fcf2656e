#!/bin/sh
# Runs a Windows program under Wine for the tests: in the build's prefix (made first if
# it is not there yet), with Wine's error channel on (on stderr, so a start that fails
# says why) and its fixme chatter off, and killed if it outlives QUORVEL_WINE_TIMEOUT
# seconds (300 by default), so a hang fails a test, not the run.
# Usage: wine-run.sh BUILD_DIR PROGRAM.exe [ARGS...]
set -eu
build=${1:?usage: wine-run.sh BUILD_DIR PROGRAM.exe [ARGS...]}
shift
"$(dirname "$0")/prefix.sh" "$build"
export WINEPREFIX="$(cd "$build" && pwd)/wineprefix" WINEDEBUG=fixme-all
export WINEDLLOVERRIDES="mscoree,mshtml="
exec timeout --kill-after=10 "${QUORVEL_WINE_TIMEOUT:-300}" wine "$@"
