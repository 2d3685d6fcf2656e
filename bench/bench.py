"""Measures quorvel side by side with the X11 clocks Debian ships, in a private Xvfb.

Run through bench/run.sh, which installs what is missing and builds the programs first.
Writes BUILD/results.json; bench/report.py turns it into docs/benchmarks.md and the chart.
Environment: RUNS (start-up runs per program, 20 by default), IDLE_SECONDS (real seconds
of the idle run, 60 by default, at ten times real speed), BENCH_BUILD (build/bench),
BENCH_WINDOWS_BUILD (build/bench-windows), BENCH_ONLY=memory (only the start-up rounds,
for their memory figures, written to BUILD/memory.json and summed up on standard output;
their timings are not for publishing when the machine is busy).
"""

import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
import harness  # noqa: E402  (the e2e tests' private X server and fake clock)

BUILD = os.environ.get("BENCH_BUILD") or os.path.join(REPO, "build", "bench")
WINDOWS_BUILD = os.environ.get("BENCH_WINDOWS_BUILD") or os.path.join(REPO, "build", "bench-windows")
RUNS = int(os.environ.get("RUNS", "20"))
IDLE_SECONDS = float(os.environ.get("IDLE_SECONDS", "60"))
SPEED = 10
TICK_SECONDS = 240
HOLD_MS = 2000
# The one recorder of the tests and the bench (tools/x11): it starts a program and times
# its first window's map and paint from outside, with the DAMAGE extension.
RECORDER = os.path.join(BUILD, "xrecorder")

# The peers as Debian's x11-apps ships them, with their defaults: xclock analog, updated
# every 60 s; oclock, every minute; xeyes, following the pointer. Each gets its own place
# on the screen, so in the idle run no window covers another.
PROGRAMS = {
    "quorvel": [os.path.join(BUILD, "quorvel")],
    "xclock": ["xclock", "-geometry", "+0+0"],
    "oclock": ["oclock", "-geometry", "+300+0"],
    "xeyes": ["xeyes", "-geometry", "+600+0"],
}
# What users of the .deb run: Debian's hardened flags (-O2, the stack protector, -z now,
# ...), built by bench/run.sh as debian/rules builds the package.
PACKAGED = "quorvel (the package's build)"
VARIANTS = {PACKAGED: [os.path.join(BUILD, "..", "bench-package", "quorvel")]}
# The floor: the same picture from a bare Xlib window (bench/bare_window.cpp), which
# report.py holds each of quorvel's start-up figures against.
FLOOR = "bare Xlib window"
# The same window taking the locale and reading its time format first, as a clock must:
# the fair floor in any locale but C.
LOCALE_FLOOR = "bare Xlib window with the locale"
FLOORS = {FLOOR: [os.path.join(BUILD, "bench_bare_window")],
          LOCALE_FLOOR: [os.path.join(BUILD, "bench_bare_window_locale")]}
# The start-up rounds again in a locale whose tables are larger than C.UTF-8's, for
# both builds of Quorvel, oclock and the floor.
SECOND_LOCALE = os.environ.get("BENCH_SECOND_LOCALE") or "en_US.UTF-8"
# A shared library's PSS falls as more processes map it: count the other processes that
# map the libraries the programs bring, when their memory is read. Quorvel carries the
# C++ runtime inside; libX11 and libxcb are what every program here maps, libXt what the
# peers map besides.
SHARED_LIBRARIES = ("libX11.so", "libxcb.so", "libXt.so")


def log(*args):
    print("bench:", *args, file=sys.stderr, flush=True)


def summary(values):
    values = [v for v in values if v is not None]
    if not values:
        return None
    return {"median": statistics.median(values), "min": min(values), "max": max(values),
            "n": len(values)}


def parse_pairs(line):
    return {k: v for k, v in re.findall(r"(\w+)=(\S+)", line)}


def record_start_up(cmd, env, hold_ms=0, smaps=None, timeout_ms=20000):
    args = [RECORDER, "-timeout", str(timeout_ms)]
    if hold_ms:
        args += ["-hold", str(hold_ms)]
    if smaps:
        args += ["-smaps", smaps]
    result = subprocess.run(args + ["--", *cmd], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, timeout=timeout_ms / 1e3 + 30)
    if result.returncode != 0:
        log(f"{cmd[0]}: the recorder failed: {result.stderr.strip()}")
        return None
    return parse_pairs(result.stdout)


def pss_by_mapping(path):
    """Pss, Rss and Private_Dirty (kB) summed per mapped file (anonymous memory and the heap
    by name)."""
    totals = {}
    name = None
    with open(path) as f:
        for line in f:
            head = re.match(r"^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$", line)
            if head:
                name = head.group(1).strip() or "[anonymous]"
                totals.setdefault(name, {"pss": 0, "rss": 0, "private_dirty": 0})
                continue
            m = re.match(r"^(Pss|Rss|Private_Dirty):\s+(\d+) kB", line)
            if m and name:
                totals[name][m.group(1).lower()] += int(m.group(2))
    return dict(sorted(totals.items(), key=lambda kv: -kv[1]["pss"]))


def text_private_dirty(path):
    """Private_Dirty (kB) of the executable mappings in an smaps file: the program's code
    and the libraries'. Code is never written, so anything here is pages of a file not yet
    written back to disk (a program just built), which the kernel counts as dirty."""
    total = 0
    executable = False
    with open(path) as f:
        for line in f:
            head = re.match(r"^[0-9a-f]+-[0-9a-f]+ (\S+) ", line)
            if head:
                executable = "x" in head.group(1)
                continue
            m = re.match(r"^Private_Dirty:\s+(\d+) kB", line)
            if m and executable:
                total += int(m.group(1))
    return total


def flush_to_disk():
    """Writes every dirty page back, so freshly built programs are measured as they run
    from an installed file: until the kernel writes a new file back (some 30 s after the
    build), its mapped pages count as the process's private dirty memory."""
    os.sync()


def sharers():
    counts = dict.fromkeys(SHARED_LIBRARIES, 0)
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/maps") as f:
                maps = f.read()
        except OSError:
            continue
        for lib in SHARED_LIBRARIES:
            if lib in maps:
                counts[lib] += 1
    return counts


def start_up_and_memory(server, programs, locale=None):
    """Alternates the programs run by run, starting each round one further along, so drift
    of the machine and the order within a round hit all of them alike. With `locale`, in
    that locale instead of the server's."""
    names = list(programs)
    seen = {n: [] for n in names}
    shared = []
    smaps_dir = os.path.join(BUILD, "smaps", locale or "default")
    os.makedirs(smaps_dir, exist_ok=True)
    env = server.env()
    if locale:
        env = {**env, "LC_ALL": locale, "LANG": locale}
    for run in range(RUNS):
        order = names[run % len(names):] + names[:run % len(names)]
        for name in order:
            smaps = os.path.join(smaps_dir, re.sub(r"\W+", "_", name) + ".smaps")
            cmd, extra = programs[name] if isinstance(programs[name], tuple) else (
                programs[name], {})
            r = record_start_up(cmd, {**env, **extra}, HOLD_MS,
                                smaps if run == RUNS - 1 else None)
            if r:
                seen[name].append(r)
        if run in (0, RUNS - 1):
            shared.append(sharers())
        log(f"start-up round {run + 1}/{RUNS} done")
    out = {"sharers": shared}
    for name in names:
        runs = seen[name]
        out[name] = {
            "command": (name if name.startswith("quorvel") or name in FLOORS
                        else " ".join(programs[name])),
            "map_ms": summary([float(r["map_ms"]) for r in runs]),
            "paint_ms": summary([float(r["paint_ms"]) for r in runs]),
            "settled_ms": summary([float(r["settled_ms"]) for r in runs]),
            "cpu_ms": summary([float(r["cpu_ms"]) for r in runs]),
            "runqueue_ms": summary([float(r["runqueue_ms"]) for r in runs]),
            "rss_kb": summary([int(r["rss_kb"]) for r in runs if r["rss_kb"] != "nan"]),
            "pss_kb": summary([int(r["pss_kb"]) for r in runs if r["pss_kb"] != "nan"]),
            "private_dirty_kb": summary([int(r["private_dirty_kb"]) for r in runs
                                         if r["private_dirty_kb"] != "nan"]),
            "pictures": summary([int(r["pictures"]) for r in runs]),
            "damage_events": summary([int(r["damage_events"]) for r in runs]),
        }
        smaps = os.path.join(smaps_dir, re.sub(r"\W+", "_", name) + ".smaps")
        if os.path.exists(smaps):
            out[name]["mappings"] = pss_by_mapping(smaps)
            out[name]["shared_objects"] = shared_objects_mapped(out[name]["mappings"])
            out[name]["text_private_dirty_kb"] = text_private_dirty(smaps)
            if out[name]["text_private_dirty_kb"]:
                log(f"{name}: {out[name]['text_private_dirty_kb']} kB of its code counted "
                    "as private dirty: a file not yet written back")
    return out


def read_counters(pid):
    """(voluntary, involuntary context switches over all threads, CPU seconds)."""
    voluntary = involuntary = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/status") as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches"):
                    voluntary += int(line.split()[1])
                elif line.startswith("nonvoluntary_ctxt_switches"):
                    involuntary += int(line.split()[1])
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])  # utime, stime
    return voluntary, involuntary, ticks / os.sysconf("SC_CLK_TCK")


def start_fake_clocked(server, cmd, trace=None):
    # Ten times real speed from a minute boundary, so the peers' minute updates fall alike
    # in every run. The harness moves the clock through a file read at every clock call;
    # nothing here moves it, so the plain variable does, without those reads.
    fake = {"LD_PRELOAD": harness.FAKETIME_LIB, "FAKETIME": f"@2026-12-16 09:00:00 x{SPEED}"}
    env = server.env(**fake)
    if trace:
        # strace itself keeps the real clock, so its time stamps are real seconds.
        env = server.env()
        cmd = ["strace", "-f", "-tt", "-o", trace, *[a for k, v in fake.items()
                                                     for a in ("-E", f"{k}={v}")], "-e",
               "trace=poll,ppoll,select,pselect6,epoll_wait,epoll_pwait,nanosleep,"
               "clock_nanosleep,futex,read,recvmsg,timerfd_settime,setitimer,alarm",
               *cmd]
    return subprocess.Popen(cmd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True,
                            preexec_fn=harness.die_with_test)


def idle_cost(server):
    """All four run at once for IDLE_SECONDS of real time at SPEED times real speed; their
    counters are read after the start-up has settled and at the end."""
    procs = {}
    for name, cmd in PROGRAMS.items():
        procs[name] = start_fake_clocked(server, cmd)
    settle = 3.0
    time.sleep(settle)
    before = {n: read_counters(p.pid) for n, p in procs.items()}
    t0 = time.monotonic()
    time.sleep(IDLE_SECONDS)
    real = time.monotonic() - t0
    after = {n: read_counters(p.pid) for n, p in procs.items()}
    for p in procs.values():
        harness.stop_process(p)
    fake = real * SPEED
    # The ticks of Timer1 inside the window: due every 240 s of fake time from the start.
    window = (settle * SPEED, (settle + real) * SPEED)
    ticks = len([k for k in range(1, 100) if window[0] <= k * TICK_SECONDS < window[1]])
    out = {"real_seconds": real, "fake_seconds": fake, "ticks_in_window": ticks}
    for name in procs:
        vol = after[name][0] - before[name][0]
        invol = after[name][1] - before[name][1]
        cpu = after[name][2] - before[name][2]
        out[name] = {
            "voluntary": vol, "involuntary": invol, "cpu_seconds": cpu,
            "wakeups_per_240s": vol * TICK_SECONDS / fake,
            "wakeups_per_minute": vol * 60 / fake,
            "cpu_ms_per_240s": cpu * 1e3 * TICK_SECONDS / fake,
            "cpu_ms_per_minute": cpu * 1e3 * 60 / fake,
        }
    return out


def wake_sources(server, seconds=30.0):
    """A short traced run of each program at SPEED times real speed: which calls it sleeps
    in, and with what time-outs."""
    traces = {}
    procs = {}
    for name, cmd in PROGRAMS.items():
        trace = os.path.join(BUILD, f"strace-{name}.txt")
        traces[name] = trace
        procs[name] = start_fake_clocked(server, cmd, trace)
    time.sleep(seconds)
    for p in procs.values():
        harness.stop_process(p)
    out = {"real_seconds": seconds, "fake_seconds": seconds * SPEED}
    skip = 3.0
    for name, trace in traces.items():
        calls = {}
        waits = []
        with open(trace) as f:
            lines = f.readlines()
        first = None
        for line in lines:
            m = re.match(r"^(\d+)\s+(\d+):(\d+):([\d.]+) (\w+)\((.*)", line)
            if not m:
                continue
            stamp = int(m.group(2)) * 3600 + int(m.group(3)) * 60 + float(m.group(4))
            first = stamp if first is None else first
            # Leave the start-up out, as the idle run does.
            if stamp - first < skip:
                continue
            call = m.group(5)
            calls[call] = calls.get(call, 0) + 1
            if call in ("poll", "ppoll", "select", "pselect6", "epoll_wait", "epoll_pwait",
                        "nanosleep", "clock_nanosleep"):
                waits.append(f"+{(stamp - first) * SPEED:.0f} s: {m.group(5)}({m.group(6)}"[:150])
        out[name] = {"calls": calls, "waits": len(waits), "sample_waits": waits[:8]}
    out["skip_seconds"] = skip
    return out


def update_cost(server):
    env = server.env()
    out = {}
    bench = os.path.join(BUILD, "update_bench")
    result = subprocess.run(
        [bench, "--benchmark_format=json", "--benchmark_repetitions=5",
         "--benchmark_min_time=0.5"], env=env, stdout=subprocess.PIPE,
        stderr=subprocess.PIPE, text=True, timeout=300)
    if result.returncode != 0:
        log("update_bench failed:", result.stderr)
    else:
        data = json.loads(result.stdout)
        for b in data["benchmarks"]:
            if b.get("run_type") == "iteration":
                out.setdefault(b["run_name"], []).append(b["real_time"])
        out = {k: summary(v) for k, v in out.items()}
        out["context"] = {k: data["context"].get(k) for k in ("mhz_per_cpu", "num_cpus",
                                                               "library_build_type")}
    counts = {}
    for n in (100, 1100):
        target = os.path.join(BUILD, f"callgrind.{n}.out")
        r = subprocess.run(["valgrind", "--tool=callgrind", "--toggle-collect=*runUpdates*",
                            f"--callgrind-out-file={target}", bench, f"--updates={n}"],
                           env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                           timeout=600)
        if r.returncode != 0:
            log("callgrind failed:", r.stderr[-2000:])
            return out
        with open(target) as f:
            total = re.search(r"^(?:summary|totals): (\d+)", f.read(), re.M)
        counts[n] = int(total.group(1))
    out["instructions_per_update"] = (counts[1100] - counts[100]) / 1000
    out["instructions_100"] = counts[100]
    annotate = subprocess.run(["callgrind_annotate", "--inclusive=yes",
                               os.path.join(BUILD, "callgrind.1100.out")],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    top = []
    for line in annotate.stdout.splitlines():
        m = re.match(r"^\s*([\d,]+) \(\s*([\d.]+)%\)\s+(.*)$", line)
        if m and len(top) < 15 and not re.search(
                r"PROGRAM TOTALS|libc_start|below main|ld-linux|\?\?\?:main |runUpdates", line):
            top.append({"ir": int(m.group(1).replace(",", "")), "percent": float(m.group(2)),
                        "function": m.group(3)[:140]})
    out["top_inclusive"] = top
    return out


def windows_program():
    exe = os.path.join(WINDOWS_BUILD, "quorvel.exe")
    minimal = os.path.join(WINDOWS_BUILD, "bench_minimal_window.exe")
    if not os.path.exists(exe):
        return None
    out = {"size_bytes": os.path.getsize(exe)}
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], stdout=subprocess.PIPE,
                          text=True).stdout
    out["dlls"] = re.findall(r"DLL Name: (\S+)", dump)
    if os.path.exists(minimal):
        out["minimal_size_bytes"] = os.path.getsize(minimal)
    return out


def windows_start_up(server, runs):
    exe = os.path.join(WINDOWS_BUILD, "quorvel.exe")
    minimal = os.path.join(WINDOWS_BUILD, "bench_minimal_window.exe")
    if not (os.path.exists(exe) and os.path.exists(minimal)) or not shutil.which("wine"):
        return None
    scripts = os.path.join(REPO, "tests", "wine")
    env = server.env()
    env.update(WINEPREFIX=os.path.join(WINDOWS_BUILD, "wineprefix"), WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    # One Wine server for the whole measurement, started on this display, so each run
    # times the program's own start and not Wine's services starting afresh.
    subprocess.run([os.path.join(scripts, "server.sh"), "start", WINDOWS_BUILD], env=env,
                   timeout=600, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    programs = {"quorvel.exe": ["wine", exe], "minimal Win32 window": ["wine", minimal]}
    with_controls = os.path.join(WINDOWS_BUILD, "bench_minimal_common_controls.exe")
    if os.path.exists(with_controls):
        programs["minimal window with common controls 6"] = ["wine", with_controls]
    with_manifest = os.path.join(WINDOWS_BUILD, "bench_minimal_manifest.exe")
    if os.path.exists(with_manifest):
        programs["minimal window with the manifest"] = ["wine", with_manifest]
    seen = {n: [] for n in programs}
    try:
        for run in range(runs):
            names = list(programs)
            names = names[run % len(names):] + names[:run % len(names)]
            for name in names:
                r = record_start_up(programs[name], env, timeout_ms=60000)
                if r:
                    seen[name].append(r)
            log(f"Wine start-up round {run + 1}/{runs} done")
    finally:
        subprocess.run([os.path.join(scripts, "server.sh"), "stop", WINDOWS_BUILD], env=env,
                       timeout=120, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return {n: {"map_ms": summary([float(r["map_ms"]) for r in v]),
                "cpu_ms": summary([float(r["cpu_ms"]) for r in v]),
                "paint_ms": summary([float(r["paint_ms"]) for r in v])}
            for n, v in seen.items()}


def shared_objects_mapped(mappings):
    """The shared objects a process had mapped, from its smaps summed by file."""
    return sorted(os.path.basename(k) for k in mappings
                  if k.startswith("/") and re.search(r"\.so(\.|$)", k))


def binary(path):
    """The program file: its size on disk as built and stripped, what it loads (text, data
    and bss, as `size` counts them), the libraries it names (DT_NEEDED) and every shared
    object the dynamic loader brings with them (ldd, the vDSO left out)."""
    if not os.path.exists(path):
        return None
    out = {"path": os.path.relpath(path, REPO), "file_bytes": os.path.getsize(path)}
    # Without its symbols and debugging sections, as dh_strip puts it into the package.
    stripped = os.path.join(BUILD, "stripped-" + os.path.basename(os.path.dirname(path)))
    subprocess.run(["strip", "-o", stripped, path], check=True)
    out["stripped_bytes"] = os.path.getsize(stripped)
    os.remove(stripped)
    berkeley = subprocess.run(["size", path], stdout=subprocess.PIPE, text=True).stdout
    text, data, bss = (int(v) for v in berkeley.splitlines()[1].split()[:3])
    out.update(text_bytes=text, data_bytes=data, bss_bytes=bss)
    dynamic = subprocess.run(["readelf", "-d", path], stdout=subprocess.PIPE, text=True).stdout
    out["needed"] = re.findall(r"\(NEEDED\)\s+Shared library: \[(\S+)\]", dynamic)
    ldd = subprocess.run(["ldd", path], stdout=subprocess.PIPE, text=True).stdout
    out["loaded"] = [line.split()[0] for line in ldd.splitlines()
                     if line.strip() and "linux-vdso" not in line]
    return out


def load():
    """How busy the machine is: the load averages, and the CPU time of every CPU so far
    (/proc/stat, in clock ticks: busy and idle), to tell how much else ran during the run."""
    with open("/proc/loadavg") as f:
        averages = [float(v) for v in f.read().split()[:3]]
    with open("/proc/stat") as f:
        ticks = [int(v) for v in f.readline().split()[1:]]
    idle = ticks[3] + ticks[4]  # idle, iowait
    return {"loadavg": averages, "busy_ticks": sum(ticks[:8]) - idle, "idle_ticks": idle,
            "at": time.strftime("%H:%M:%S UTC", time.gmtime())}


def machine():
    model = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    versions = {}
    for package in ("x11-apps", "xvfb", "libfaketime", "valgrind", "wine"):
        r = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        versions[package] = r.stdout.strip() or None
    # The tree the programs were built from, and whether the program's sources differed
    # from that commit.
    commit = subprocess.run(["git", "-C", REPO, "rev-parse", "--short", "HEAD"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    changed = subprocess.run(["git", "-C", REPO, "status", "--porcelain", "--", "src"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return {"cpu": model, "nproc": os.cpu_count(), "kernel": os.uname().release,
            "commit": commit.stdout.strip() or None, "src_changed": bool(changed.stdout.strip()),
            "date": time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), "packages": versions}


def start_up_programs():
    """The peers, the floor and the variants that were built, for the start-up rounds."""
    def built(command):
        return os.path.exists(command[0][0] if isinstance(command, tuple) else command[0])
    return {**PROGRAMS, **{k: v for k, v in {**FLOORS, **VARIANTS}.items() if built(v)}}


def memory_only(server):
    """The start-up rounds alone, for their memory figures."""
    programs = start_up_programs()
    results = {"machine": machine(), "runs": RUNS, "locale": server.env()["LC_ALL"],
               "start_up": start_up_and_memory(server, programs)}
    path = os.path.join(BUILD, "memory.json")
    with open(path, "w") as f:
        json.dump(results, f, indent=1)
    print(f"{results['machine']['date']}, {RUNS} runs each, LC_ALL={results['locale']}")
    print("program: RSS, PSS, private dirty (kB, median (min-max)); code's private dirty")
    for name in programs:
        r = results["start_up"][name]
        cells = [f"{r[k]['median']:.0f} ({r[k]['min']}-{r[k]['max']})" if r[k] else "-"
                 for k in ("rss_kb", "pss_kb", "private_dirty_kb")]
        print(f"{name}: {', '.join(cells)}; {r.get('text_private_dirty_kb')}")
    log("results in", path)


def main():
    results = {"machine": machine(), "runs": RUNS, "load_before": load(),
               "binaries": {name: binary(cmd[0]) for name, cmd in
                            {"quorvel": PROGRAMS["quorvel"], **VARIANTS, **FLOORS}.items()}}
    server = harness.XServer(1920, 1080)
    server.start()
    # Every program runs in the harness's environment, so in this locale.
    results["locale"] = server.env()["LC_ALL"]
    flush_to_disk()
    if os.environ.get("BENCH_ONLY") == "memory":
        try:
            memory_only(server)
        finally:
            server.stop()
        return
    try:
        log("start-up and memory")
        results["start_up"] = start_up_and_memory(server, start_up_programs())
        log(f"start-up and memory, LC_ALL={SECOND_LOCALE}")
        programs = {k: v for k, v in start_up_programs().items()
                    if k in ("quorvel", PACKAGED, "oclock", FLOOR, LOCALE_FLOOR)}
        results["second_locale"] = {
            "locale": SECOND_LOCALE,
            "start_up": start_up_and_memory(server, programs, SECOND_LOCALE)}
        log("update cost")
        results["update"] = update_cost(server)
        log(f"idle cost: {IDLE_SECONDS:.0f} s at x{SPEED}")
        results["idle"] = idle_cost(server)
        log("wake-up sources")
        results["wake_sources"] = wake_sources(server, min(30.0, IDLE_SECONDS / 2 + 3))
        results["windows"] = windows_program()
        if results["windows"]:
            log("Windows program under Wine")
            results["windows"]["start_up"] = windows_start_up(server, RUNS)
    finally:
        server.stop()
    results["load_after"] = load()
    path = os.path.join(BUILD, "results.json")
    with open(path, "w") as f:
        json.dump(results, f, indent=1)
    log("results in", path)


if __name__ == "__main__":
    main()
