#!/bin/sh
# valgrind's memcheck on the real Linux program for about a minute of timer ticks and
# clicks in a private Xvfb under openbox, ending with Alt+F4: no memory error and no
# definite leak may be reported, and the program must exit with 0.
# Usage: memcheck.sh [PROGRAM]   (build/linux/quorvel by default)
# The full report is left in $QUORVEL_MEMCHECK_DIR (a new temporary directory by default).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-$here/../../build/linux/quorvel}")
out=${QUORVEL_MEMCHECK_DIR:-$(mktemp -d -t quorvel-memcheck-XXXXXX)}
mkdir -p "$out"
log="$out/memcheck.log"
rm -f "$log"

# The harness starts "the program" with the environment of each run (display, fake clock,
# locale); this wrapper makes that valgrind with the program in it, keeping the process
# id. A definite leak counts as an error, so it changes the exit code as errors do. No
# suppressions of our own: with Debian's Xlib, Xft and fontconfig nothing is reported
# beyond what valgrind's default suppressions already cover (-s lists them in the report).
wrapper="$out/quorvel-under-memcheck"
cat >"$wrapper" <<WRAPPER
#!/bin/sh
exec valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite \
  --errors-for-leak-kinds=definite --error-exitcode=99 --num-callers=40 -s \
  --log-file="$log" "$program"
WRAPPER
chmod +x "$wrapper"

status=0
(cd "$here" && QUORVEL_PROGRAM="$wrapper" PYTHONDONTWRITEBYTECODE=1 \
  QUORVEL_E2E_ARTIFACTS="$out" python3 -m unittest -v memcheck_run) || status=$?

if [ ! -s "$log" ]; then
  echo "memcheck.sh: valgrind wrote no report to $log" >&2
  exit 1
fi
grep -E "ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|still reachable|suppressed:|All heap blocks" "$log" || true
if ! grep -q "ERROR SUMMARY: 0 errors" "$log"; then
  echo "memcheck.sh: memcheck found errors; the report: $log" >&2
  status=1
fi
echo "memcheck.sh: the report is $log"
exit $status
