#!/bin/sh
# Builds the fuzz targets and runs each for a long while, one after another, then prints how
# many inputs each one ran and what it found.
#   tests/fuzz/long-run.sh [seconds per target, default 600] [target...]
# Each target keeps its corpus in build/fuzz/long-run/<target>/corpus, seeded from
# tests/fuzz/corpus/<target>, so a later run starts where the last one stopped. An input
# that crashes a target or breaks a property lands in build/fuzz/long-run/<target>/artifacts;
# that target's run stops there and the script exits with 1 after the others have run.
# Inputs found by an earlier run are cleared at the start.
set -eu
cd "$(dirname "$0")/../.."
seconds=${1:-600}
[ $# -gt 0 ] && shift
targets=${*:-fuzz_to_int fuzz_time_texts fuzz_time_format fuzz_definition fuzz_field_text}
build=build/fuzz

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2 >/dev/null

status=0
report=""
for target in $targets; do
  work=$build/long-run/$target
  rm -rf "$work/artifacts"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp -R "tests/fuzz/corpus/$target/." "$work/corpus/"
  dictionary=""
  [ -f "tests/fuzz/$target.dict" ] && dictionary="-dict=tests/fuzz/$target.dict"
  echo "$target: running for $seconds s (log: $work/log)"
  # shellcheck disable=SC2086
  if "$build/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 $dictionary \
    -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1; then
    found="nothing found"
  else
    found="FAILED: $(ls "$work"/artifacts/* 2>/dev/null | tr '\n' ' ')(see $work/log)"
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log")
  report="$report$(printf '%-18s %12s inputs  %8s/s  %s' "$target" "${runs:-?}" "${rate:-?}" "$found")
"
done
printf '\n%s' "$report"
exit $status
