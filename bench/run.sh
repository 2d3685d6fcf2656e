#!/bin/sh
# Benchmarks Quorvel side by side with xclock, oclock and xeyes from Debian's x11-apps:
# start-up to first paint, memory, idle wake-ups and CPU, the cost of one update, and the
# Windows program's size, imports and start-up under Wine. Writes docs/benchmarks.md and
# docs/benchmarks.png. About 10 minutes; RUNS=5 bench/run.sh is a quicker look, written to
# build/bench/benchmarks.md instead. BENCH_ONLY=memory bench/run.sh runs only the start-up
# rounds and prints their memory figures (build/bench/memory.json), writing no report.
set -eu
cd "$(dirname "$0")/.."
repo=$(pwd)

./scripts/deps.sh bench
# The notes go into the report with this run's figures; a note that neither quotes them
# nor names the commit it measured stops the run here, not ten minutes later.
python3 bench/report.py --check-notes

jobs=${JOBS:-2}
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$jobs"

# The program as the package builds it, which is what users of the .deb run: debian/rules
# has dh build it with no CMake build type and Debian's hardened flags.
if command -v dpkg-buildflags >/dev/null 2>&1; then
  flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
  cmake -S . -B build/bench-package -DCMAKE_BUILD_TYPE=None -DQUORVEL_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$(flags CXXFLAGS) $(flags CPPFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
  cmake --build build/bench-package -j"$jobs" --target quorvel
fi

# The Windows program, when the MinGW-w64 toolchain is installed; in a build directory of
# the benchmark's own, with the windows preset's settings.
if command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then
  cmake --preset bench-windows >/dev/null
  cmake --build --preset bench-windows -j"$jobs" --target quorvel bench_minimal_window \
    bench_minimal_common_controls bench_minimal_manifest
  if command -v wine >/dev/null 2>&1; then
    "$repo/tests/wine/prefix.sh" build/bench-windows
  fi
fi

# bench.py writes what was just built back to disk before it measures (flush_to_disk).
python3 bench/bench.py
if [ "${BENCH_ONLY:-}" = memory ]; then
  exit 0
fi
# Only a full run replaces the published results; a quick one is written beside its data.
if [ "${RUNS:-20}" -ge 20 ] && [ -z "${IDLE_SECONDS:-}" ]; then
  docs=docs
else
  docs=build/bench
fi
BENCH_DOCS="$repo/$docs" python3 bench/report.py
echo "Written: $docs/benchmarks.md $docs/benchmarks.png"
