#!/bin/sh
# Starts or stops a Wine server for the build's prefix that outlives single test programs.
# Without it every program starts a server and Wine's services afresh, and those keep the
# test's output open until the server exits, some seconds after the program.
# Usage: server.sh start|stop BUILD_DIR
set -eu
action=${1:?usage: server.sh start|stop BUILD_DIR}
build=${2:?usage: server.sh start|stop BUILD_DIR}
"$(dirname "$0")/prefix.sh" "$build"
export WINEPREFIX="$(cd "$build" && pwd)/wineprefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
case "$action" in
  start)
    # Stays a minute after its last program, so an interrupted run leaves nothing behind
    # for long. Nothing here may hold the caller's output open.
    setsid wineserver -p60 </dev/null >/dev/null 2>&1 || true
    timeout 120 wine wineboot </dev/null >/dev/null 2>&1
    ;;
  stop)
    timeout 30 wineserver -k || true
    timeout 60 wineserver -w
    ;;
  *)
    echo "usage: server.sh start|stop BUILD_DIR" >&2
    exit 2
    ;;
esac
