"""Turns BUILD/results.json into docs/benchmarks.md and docs/benchmarks.png (gnuplot).

Usage: python3 bench/report.py [RESULTS.json]    (BENCH_DOCS: another folder than docs/)
       python3 bench/report.py --check-notes      (only checks bench/notes.md, see below)

The notes in bench/notes.md (the reading of the numbers) are appended after the tables.
A note is written once and read after many runs, so each of its sections (a ## or ###
heading and what follows it) either reads the run it is printed with, quoting that
run's figures by name ({{floor_paint_ms}}, filled in from the results; RUN_FIGURES
lists them), or opens with a line "*Measured at commit abc1234, ...*" naming the tree
it measured; only a section of the first kind may say "the run above". A section that
does neither, a name that is not known, or a commit git does not know stops the report,
so a note can neither go stale silently nor quote a figure of another run as this one's.
"""

import json
import re
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
BUILD = os.environ.get("BENCH_BUILD") or os.path.join(REPO, "build", "bench")
DOCS = os.environ.get("BENCH_DOCS") or os.path.join(REPO, "docs")
PEERS = ("xclock", "oclock", "xeyes")
# The same picture from a bare Xlib window (bench/bare_window.cpp), and how far above it
# each of quorvel's start-up figures may come.
FLOOR = "bare Xlib window"
FLOOR_TARGETS = (("first picture", "paint_ms", "ms", 1, 1.10),
                 ("settled picture", "settled_ms", "ms", 1, 1.10),
                 ("CPU to the first picture", "cpu_ms", "ms", 1, 1.20),
                 ("RSS", "rss_kb", "kB", 0, 1.25),
                 ("PSS", "pss_kb", "kB", 0, 1.40),
                 ("private dirty", "private_dirty_kb", "kB", 0, 1.40))
# The same window taking the locale and reading its time format first, as the clock must
# to show the regional format: held to closer ratios, since it pays what the clock pays
# for the locale.
LOCALE_FLOOR = "bare Xlib window with the locale"
LOCALE_FLOOR_TARGETS = (("first picture", "paint_ms", "ms", 1, 1.10),
                        ("CPU to the first picture", "cpu_ms", "ms", 1, 1.10),
                        ("RSS", "rss_kb", "kB", 0, 1.10),
                        ("private dirty", "private_dirty_kb", "kB", 0, 1.10))
# What users of the .deb run (bench.py).
PACKAGED = "quorvel (the package's build)"
BUILDS = ("quorvel", PACKAGED)
# One update with its repaint cost this many instructions (callgrind, update_bench) on
# FLTK 1.3, the widget set before this one; the Xlib one may cost no more.
UPDATE_INSTRUCTIONS_BEFORE = 17432
# The FLTK 1.3 build of the commit before the Xlib widget set (864b9c3), built as
# bench/run.sh builds the Release one and measured the way bench.py measures these (size,
# readelf -d, ldd) on the same machine: what the binary was before.
BINARY_BEFORE = {
    "file_bytes": 808000, "stripped_bytes": 648336, "text_bytes": 612521, "data_bytes": 26880, "bss_bytes": 14960,
    "needed": ["libXrender.so.1", "libXfixes.so.3", "libXext.so.6", "libXinerama.so.1",
               "libXrandr.so.2", "libX11.so.6", "libm.so.6", "libc.so.6",
               "ld-linux-x86-64.so.2"],
    "loaded": ["libXrender.so.1", "libXfixes.so.3", "libXext.so.6", "libXinerama.so.1",
               "libXrandr.so.2", "libX11.so.6", "libm.so.6", "libc.so.6",
               "/lib64/ld-linux-x86-64.so.2", "libxcb.so.1", "libXau.so.6", "libXdmcp.so.6",
               "libbsd.so.0", "libmd.so.0"]}
# Shared objects it had mapped 2 s after start, read from its smaps the same way.
SHARED_MAPPED_BEFORE = 14

# DLLs every Windows installation has (Windows 10 and later for the api-ms-win-crt set).
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "advapi32.dll", "shell32.dll",
    "ole32.dll", "oleaut32.dll", "msvcrt.dll", "ntdll.dll", "comdlg32.dll", "uxtheme.dll",
    "shlwapi.dll", "version.dll", "winmm.dll", "imm32.dll", "ucrtbase.dll",
}


# The heading of a section of the notes, the line that dates a section, and a figure of
# the run quoted by name.
NOTE_HEADING = re.compile(r"^#{2,3} ", re.M)
NOTE_DATED = re.compile(r"^\*Measured at commits? [0-9a-f]{7,40}\b")
NOTE_COMMIT = re.compile(r"\b[0-9a-f]{7,40}\b")
NOTE_FIGURE = re.compile(r"\{\{(\w+)\}\}")


def mapping_of(figures, base):
    """The smaps totals of the mapping of the file called `base`, or None."""
    for path, totals in (figures.get("mappings") or {}).items():
        if os.path.basename(path) == base:
            return totals
    return None


def update_share(upd, part):
    """The inclusive percentage of one update's instructions in the function `part`."""
    for t in upd.get("top_inclusive") or []:
        if part in t["function"]:
            return f"{t['percent']:.0f}%"
    raise KeyError(f"no {part} among the update's functions")


def run_figures(r):
    """The figures of this run a note may quote, by name, each as a call that gives the
    text it prints (so the names can be listed without a run: run_figures(None))."""
    s = lambda: r["start_up"]  # noqa: E731
    second = lambda: r["second_locale"]["start_up"]  # noqa: E731
    upd = lambda: r["update"]  # noqa: E731
    pss_limit = next(limit for _, key, _, _, limit in FLOOR_TARGETS if key == "pss_kb")

    def ticks(kind):
        return r["load_after"][kind] - r["load_before"][kind]

    def own_file_pss(figures):
        return mapping_of(figures["quorvel"], "quorvel")["pss"]

    def allowance(figures):
        return round((pss_limit - 1) * figures[FLOOR]["pss_kb"]["median"])

    def median(figures, name, key, digits):
        return f"{figures[name][key]['median']:.{digits}f}"

    return {
        "load_start": lambda: f"{r['load_before']['loadavg'][0]:.2f}",
        "load_end": lambda: f"{r['load_after']['loadavg'][0]:.2f}",
        "cpus": lambda: str(r["machine"]["nproc"]),
        "busy_percent": lambda: "{:.0f}%".format(
            100 * ticks("busy_ticks") / max(ticks("busy_ticks") + ticks("idle_ticks"), 1)),
        "floor_paint_ms": lambda: median(s(), FLOOR, "paint_ms", 1),
        "floor_pss_kb": lambda: median(s(), FLOOR, "pss_kb", 0),
        "pss_limit": lambda: f"{pss_limit:.2f}",
        "pss_allowance_kb": lambda: str(allowance(s())),
        "pss_allowance_kb_second": lambda: str(allowance(second())),
        "file_pss_kb": lambda: str(own_file_pss(s())),
        "file_against_allowance": lambda: (
            "more than that whole allowance, whatever the rest of the program does"
            if own_file_pss(s()) > allowance(s()) else
            "within that allowance, which leaves the rest of the program "
            f"{allowance(s()) - own_file_pss(s())} kB"),
        "damage_reports": lambda: median(s(), "quorvel", "damage_events", 0),
        "floor_damage_reports": lambda: median(s(), FLOOR, "damage_events", 0),
        "update_instructions": lambda: f"{upd()['instructions_per_update']:,.0f}",
        "update_before": lambda: f"{UPDATE_INSTRUCTIONS_BEFORE:,}",
        "update_circles": lambda: update_share(upd(), "XCanvas::circle"),
        "update_xdrawarc": lambda: update_share(upd(), "XDrawArc"),
        "binary_ratio": lambda: "{:.2f}".format(
            (r["binaries"].get(PACKAGED) or r["binaries"]["quorvel"])["stripped_bytes"] /
            BINARY_BEFORE["stripped_bytes"]),
        "shared_objects": lambda: str(len(r["binaries"]["quorvel"]["loaded"])),
        "shared_objects_before": lambda: str(len(BINARY_BEFORE["loaded"])),
    }


def commit_known(commit):
    """Whether git knows `commit`; True outside a git clone (a source package), where
    nothing can be asked."""
    if not os.path.exists(os.path.join(REPO, ".git")):
        return True
    result = subprocess.run(["git", "-C", REPO, "cat-file", "-e", commit + "^{commit}"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
    return result.returncode == 0


def note_sections(text):
    """(heading, body) of each section of the notes."""
    starts = [m.start() for m in NOTE_HEADING.finditer(text)]
    if not starts or text[:starts[0]].strip():
        raise SystemExit("bench/notes.md: the notes must open with a ## heading")
    return [(text[a:].split("\n", 1)[0], text[a:b]) for a, b in
            zip(starts, starts[1:] + [len(text)])]


def check_notes(text, figures):
    """The faults of the notes against the rules above, as sentences; none is a pass."""
    faults = []
    for heading, body in note_sections(text):
        quoted = NOTE_FIGURE.findall(body)
        opening = body.split("\n", 1)[1].strip().split("\n\n")[0] if "\n" in body else ""
        dated = NOTE_DATED.match(opening)
        for name in quoted:
            if name not in figures:
                faults.append(f"{heading}: {{{{{name}}}}} is no figure of the run "
                              f"(known: {', '.join(sorted(figures))})")
        if quoted and dated:
            faults.append(f"{heading}: both dated and quoting this run; it is one or the other")
        elif not quoted and not dated:
            faults.append(f"{heading}: neither quotes this run's figures nor opens with "
                          "\"*Measured at commit ...\"")
        elif dated:
            faults += [f"{heading}: git knows no commit {commit}"
                       for commit in NOTE_COMMIT.findall(opening) if not commit_known(commit)]
        if not quoted and re.search(r"the\s+run\s+above", body):
            faults.append(f"{heading}: says \"the run above\" but quotes none of its figures")
    return faults


def notes_for(r, text):
    """The notes with this run's figures in place of their names."""
    figures = run_figures(r)
    faults = check_notes(text, figures)
    if faults:
        raise SystemExit("bench/notes.md:\n  " + "\n  ".join(faults))

    def figure(match):
        try:
            return figures[match.group(1)]()
        except (KeyError, TypeError, IndexError, ZeroDivisionError) as e:
            raise SystemExit(f"bench/notes.md quotes {match.group(0)}, which this run did "
                             f"not measure ({e!r})") from None
    return NOTE_FIGURE.sub(figure, text)


def fmt(s, unit="", digits=1):
    if not s:
        return "n/a"
    f = f"{{:.{digits}f}}"
    return (f"{f.format(s['median'])}{unit} ({f.format(s['min'])}–{f.format(s['max'])})")


def ratio(a, b):
    if not a or not b or not b["median"]:
        return "n/a"
    return f"{a['median'] / b['median']:.2f}"


def verdict(ok):
    return "met" if ok else "**missed**"


FLOOR_KEYS = ("map_ms", "paint_ms", "settled_ms", "cpu_ms", "rss_kb", "pss_kb",
              "private_dirty_kb", "damage_events")
FLOOR_HEAD = ("| | mapped (ms) | first picture (ms) | settled picture (ms) | CPU to first "
              "picture (ms) | RSS (kB) | PSS (kB) | private dirty (kB) | DAMAGE reports |")


def figures_against(s, names, against, add):
    """Rows of the start-up figures for `names`, then each build's ratios to `against`."""
    add(FLOOR_HEAD)
    add("|---|" + "---|" * len(FLOOR_KEYS))
    for name in names:
        if name in s:
            add(f"| {name} | " + " | ".join(
                fmt(s[name].get(k), "", 0 if k.endswith("_kb") or k == "damage_events" else 1)
                for k in FLOOR_KEYS) + " |")
    for peer in against:
        for name in BUILDS:
            if name in s and peer in s:
                add(f"| {name} / {peer} | " + " | ".join(
                    ratio(s[name].get(k), s[peer].get(k)) for k in FLOOR_KEYS) + " |")
    add("")


def floor_table(s, add):
    """Both builds beside the floor, from the same rounds, with the ratio of each figure."""
    if FLOOR not in s:
        return
    add("The floor: a bare Xlib window drawing the same picture at its first Expose (fixed "
        "424x174, the button face, the two whites and the two pupils in place; "
        "bench/bare_window.cpp), measured in the same rounds:")
    add("")
    figures_against(s, (*BUILDS, "oclock", FLOOR, LOCALE_FLOOR), (FLOOR, LOCALE_FLOOR, "oclock"),
                    add)


# The five figures held against oclock's, and the settled picture beside them.
OCLOCK_TARGETS = (("first picture", "paint_ms", "ms", 1),
                  ("settled picture", "settled_ms", "ms", 1),
                  ("CPU to the first picture", "cpu_ms", "ms", 1),
                  ("RSS", "rss_kb", "kB", 0), ("PSS", "pss_kb", "kB", 0),
                  ("private dirty", "private_dirty_kb", "kB", 0))


def start_up_targets(s, locale, add):
    """The start-up target rows of one locale's rounds: each build's medians against the
    floor's, each at most its ratio, and against oclock's, each below it."""
    for name in BUILDS:
        q = s.get(name)
        if not q:
            continue
        build = "Release" if name == "quorvel" else "package's build"
        for floor, targets, which in ((FLOOR, FLOOR_TARGETS, "the bare window's"),
                                      (LOCALE_FLOOR, LOCALE_FLOOR_TARGETS,
                                       "the bare window's with the locale")):
            f = s.get(floor, {})
            for label, key, unit, digits, limit in targets:
                if not q.get(key) or not f.get(key):
                    continue
                a, b = q[key]["median"], f[key]["median"]
                add(f"| {build}, `{locale}` | {label} at most {limit:.2f} × {which} | "
                    f"{a:.{digits}f} {unit} vs {b:.{digits}f} {unit} | {a / b:.2f} | "
                    f"{verdict(a <= limit * b)} |")
        o = s.get("oclock", {})
        for label, key, unit, digits in OCLOCK_TARGETS:
            if not q.get(key) or not o.get(key):
                continue
            a, b = q[key]["median"], o[key]["median"]
            add(f"| {build}, `{locale}` | {label} below oclock's | {a:.{digits}f} {unit} vs "
                f"{b:.{digits}f} {unit} | {a / b:.2f} | {verdict(a < b)} |")


def binary_table(r, add):
    """The program file beside the FLTK build's: size, and the shared objects it loads."""
    bins = r.get("binaries") or {}
    s = r["start_up"]
    rows = [(name, bins[name], len(s.get(name, {}).get("shared_objects") or []) or None)
            for name in (*BUILDS, FLOOR) if bins.get(name)]
    rows.insert(0, ("quorvel on FLTK 1.3, Release (before)", BINARY_BEFORE, SHARED_MAPPED_BEFORE))
    add("| | file as built (bytes) | stripped, as packaged (bytes) | loaded: text + data + "
        "bss (bytes) | libraries named (DT_NEEDED) | shared objects loaded (ldd) | shared "
        "objects mapped 2 s after start |")
    add("|---|---|---|---|---|---|---|")
    for name, b, mapped in rows:
        loaded = b["text_bytes"] + b["data_bytes"] + b["bss_bytes"]
        add(f"| {name} | {b['file_bytes']:,} | {b['stripped_bytes']:,} | {loaded:,} "
            f"({b['text_bytes']:,} + "
            f"{b['data_bytes']:,} + {b['bss_bytes']:,}) | {len(b['needed'])} | "
            f"{len(b['loaded'])} | {mapped if mapped else 'n/a'} |")
    add("")
    q = bins.get("quorvel")
    if q:
        gone = [n for n in BINARY_BEFORE["loaded"] if n not in q["loaded"]]
        new = [n for n in q["loaded"] if n not in BINARY_BEFORE["loaded"]]
        add("Shared objects the Release build loads (ldd): " + ", ".join(
            os.path.basename(n) for n in q["loaded"]) + "." +
            (f" No longer loaded: {', '.join(gone)}." if gone else "") +
            (f" Newly loaded: {', '.join(new)}." if new else ""))
        mapped = s.get("quorvel", {}).get("shared_objects")
        if mapped:
            add(f"Mapped 2 s after start (smaps of the last round): {', '.join(mapped)}.")
        add("")


def second_locale_table(r, add):
    """Quorvel, oclock and the floor again, in the second locale's rounds."""
    second = r.get("second_locale")
    if not second:
        return
    add(f"The same start-up rounds with `LC_ALL={second['locale']}`, whose locale tables "
        "are larger than C.UTF-8's:")
    add("")
    figures_against(second["start_up"], (*BUILDS, "oclock", FLOOR, LOCALE_FLOOR),
                    (FLOOR, LOCALE_FLOOR, "oclock"), add)


def main():
    if sys.argv[1:] == ["--check-notes"]:
        with open(os.path.join(HERE, "notes.md"), encoding="utf-8") as f:
            faults = check_notes(f.read(), run_figures(None))
        if faults:
            raise SystemExit("bench/notes.md:\n  " + "\n  ".join(faults))
        return
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(BUILD, "results.json")
    with open(path) as f:
        r = json.load(f)
    m = r["machine"]
    s = r["start_up"]
    q = s["quorvel"]
    idle = r["idle"]
    upd = r.get("update", {})
    lines = []
    add = lines.append

    add("# Benchmarks")
    add("")
    add("Quorvel side by side with the X11 clocks Debian ships (x11-apps), measured by "
        "`bench/run.sh` (`RUNS=5 bench/run.sh` for a quick look, written to build/bench). Every figure is the median "
        "with the range (smallest–largest) in brackets.")
    add("")
    add(f"- Date: {m['date']}")
    add(f"- Machine: {m['cpu']}, {m['nproc']} CPUs (nproc), Linux {m['kernel']}")
    add("- Packages: " + ", ".join(f"{k} {v}" for k, v in m["packages"].items() if v))
    add(f"- Programs: Quorvel's Release build (build/bench/quorvel); the peers with their "
        f"defaults, as a user starts them: " + ", ".join(f"`{s[p]['command']}`" for p in PEERS))
    if m.get("commit"):
        add(f"- Tree: commit {m['commit']}" + (", with changes to src/ not yet committed"
                                                if m.get("src_changed") else ""))
    add(f"- Locale: `LC_ALL={r.get('locale', 'C.UTF-8')}` for every program")
    before, after = r.get("load_before"), r.get("load_after")
    if before and after:
        busy = after["busy_ticks"] - before["busy_ticks"]
        idle_ticks = after["idle_ticks"] - before["idle_ticks"]
        add(f"- Load: load average (1, 5, 15 min) "
            f"{', '.join(f'{v:.2f}' for v in before['loadavg'])} at the start "
            f"({before['at']}) and {', '.join(f'{v:.2f}' for v in after['loadavg'])} at the "
            f"end ({after['at']}), on {m['nproc']} CPUs; over the run all CPUs together were "
            f"busy {100 * busy / max(busy + idle_ticks, 1):.0f}% of the time (/proc/stat, "
            "this run's own work included). A load average above the number of CPUs means "
            "programs were waiting for one.")
    add(f"- X server: a private Xvfb 1920x1080x24, no window manager; "
        f"{r['runs']} runs of each program for start-up and memory, the programs taking turns "
        "run by run.")
    add("")
    add("![Start-up, memory and idle wake-ups of Quorvel and its peers](benchmarks.png)")
    add("")
    add("## Results")
    add("")
    add("| | quorvel | " + " | ".join(PEERS) + " | quorvel / " + " / ".join(PEERS) + " |")
    add("|---|---|" + "---|" * len(PEERS) + "---|")

    def row(label, key, unit, digits=1):
        cells = [fmt(s[n].get(key), unit, digits) for n in ("quorvel", *PEERS)]
        ratios = " / ".join(ratio(q.get(key), s[p].get(key)) for p in PEERS)
        add(f"| {label} | " + " | ".join(cells) + f" | {ratios} |")

    row("window mapped (ms from exec)", "map_ms", " ms")
    row("first picture: the finished picture first shown (ms from exec)", "paint_ms", " ms")
    row("settled picture: the last drawing before 300 ms without one (ms from exec)",
        "settled_ms", " ms")
    row("DAMAGE reports on the window until it settled", "damage_events", "", 0)
    row("CPU used to idle (ms, schedstat)", "cpu_ms", " ms")
    row("waiting for a CPU by then (ms)", "runqueue_ms", " ms")
    row("RSS 2 s after start (kB)", "rss_kb", "", 0)
    row("PSS 2 s after start (kB)", "pss_kb", "", 0)
    row("private dirty 2 s after start (kB)", "private_dirty_kb", "", 0)

    def idle_row(label, key, digits):
        cells = [f"{idle[n][key]:.{digits}f}" for n in ("quorvel", *PEERS)]
        ratios = " / ".join(
            f"{idle['quorvel'][key] / idle[p][key]:.2f}" if idle[p][key] else "n/a" for p in PEERS)
        add(f"| {label} | " + " | ".join(cells) + f" | {ratios} |")

    idle_row("wake-ups per 240 s (one tick of Timer1)", "wakeups_per_240s", 1)
    idle_row("wake-ups per minute", "wakeups_per_minute", 1)
    idle_row("CPU ms per 240 s", "cpu_ms_per_240s", 1)
    idle_row("CPU ms per minute", "cpu_ms_per_minute", 2)
    add("")
    add(f"Idle: one run of all four side by side, {idle['real_seconds']:.0f} s of real time at "
        f"ten times real speed (libfaketime, `x10`), so {idle['fake_seconds'] / 60:.1f} minutes "
        f"of the programs' time, counted from 3 s after their start; the window held "
        f"{idle['ticks_in_window']} ticks of Timer1. Wake-ups are voluntary context switches "
        "(`voluntary_ctxt_switches`, all threads), CPU is utime+stime from /proc/PID/stat "
        "(10 ms resolution). xclock and oclock redraw once a minute by default; xeyes "
        "follows the pointer (still here).")
    add("")
    floor_table(s, add)
    second_locale_table(r, add)
    if s.get("sharers"):
        counts = ", ".join(f"{k} {min(c[k] for c in s['sharers'])}–{max(c[k] for c in s['sharers'])}"
                           for k in s["sharers"][0])
        add("A shared library's PSS is its RSS divided among the processes mapping it, so it "
            "falls when other programs use it too. Processes on the machine mapping each "
            f"library, at the first and the last round (the measured one included): {counts}.")
        add("")
    add("### One update with its repaint")
    add("")
    if upd.get("instructions_per_update"):
        add(f"- Instructions (callgrind, `TForm1::FormClick` run 1100 and 100 times, "
            f"difference / 1000): **{upd['instructions_per_update']:,.0f}** per update, in "
            "Quorvel's process (the X server's share not included).")
    for name, label in (("update", "update, requests queued to the server"),
                        ("updateAndSync", "update and XSync (the server has drawn it)")):
        if upd.get(name):
            add(f"- Time, {label} (Google Benchmark, median of 5 repetitions): "
                f"{fmt(upd[name], ' µs')}")
    if upd.get("top_inclusive"):
        add("")
        add("Where the instructions go (callgrind_annotate, inclusive, 1100 updates):")
        add("")
        add("| Ir | % | function |")
        add("|---|---|---|")
        for t in upd["top_inclusive"][:12]:
            function = re.sub(r"^\?\?\?:", "", t["function"])
            function = re.sub(r"\[/\S*/([^/\]]+)\]$", r"[\1]", function)
            add(f"| {t['ir']:,} | {t['percent']:.1f} | `{function}` |")
    add("")

    win = r.get("windows")
    add("### The Windows program")
    add("")
    if win:
        add(f"- build/bench-windows/quorvel.exe (`windows` preset, MinSizeRel): "
            f"{win['size_bytes']:,} bytes ({win['size_bytes'] / 1024:.0f} KiB)")
        dlls = win["dlls"]
        foreign = [d for d in dlls if d.lower() not in SYSTEM_DLLS]
        add(f"- Imports: {', '.join(dlls)}" + (f" (not shipped with Windows: {', '.join(foreign)})"
                                                 if foreign else " (all shipped with Windows)"))
        ws = win.get("start_up")
        if ws:
            a, b = ws["quorvel.exe"], ws["minimal Win32 window"]
            add(f"- Start-up under Wine (warm wine server, `WINEDEBUG=-all`), first paint: "
                f"quorvel.exe {fmt(a['paint_ms'], ' ms')}, minimal Win32 window "
                f"({win.get('minimal_size_bytes', 0):,} bytes, bench/minimal_window.cpp) "
                f"{fmt(b['paint_ms'], ' ms')}; ratio {ratio(a['paint_ms'], b['paint_ms'])}. "
                f"Window mapped: {fmt(a['map_ms'], ' ms')} and {fmt(b['map_ms'], ' ms')}.")
            c = ws.get("minimal window with common controls 6")
            if c:
                add(f"- The minimal window with what quorvel.exe adds before its window "
                    f"(quorvel's manifest, comctl32 version 6, InitCommonControlsEx): first "
                    f"paint {fmt(c['paint_ms'], ' ms')}, mapped {fmt(c['map_ms'], ' ms')}; "
                    f"quorvel.exe / it: {ratio(a['paint_ms'], c['paint_ms'])}.")
            d = ws.get("minimal window with the manifest")
            if d:
                add(f"- The minimal window with quorvel's manifest only: first paint "
                    f"{fmt(d['paint_ms'], ' ms')}, mapped {fmt(d['map_ms'], ' ms')}.")
            if ws["quorvel.exe"].get("cpu_ms"):
                add("- CPU used up to the first paint by the program's own process (the wine "
                    "server's and the X server's work not included): " + ", ".join(
                        f"{n} {fmt(v.get('cpu_ms'), ' ms')}" for n, v in ws.items()) + ".")
    else:
        add("Not built (no MinGW-w64 toolchain).")
    add("")

    add("## Targets")
    add("")
    add("Medians of the rounds above, each build against the bare Xlib window and oclock of "
        "the same rounds, in each locale.")
    add("")
    add("| build, locale | target | measured | ratio | |")
    add("|---|---|---|---|---|")
    start_up_targets(s, r.get("locale", "C.UTF-8"), add)
    if r.get("second_locale"):
        start_up_targets(r["second_locale"]["start_up"], r["second_locale"]["locale"], add)
    ticks = max(idle["ticks_in_window"], 1)
    per_tick = idle["quorvel"]["voluntary"] / ticks
    waits = r.get("wake_sources", {}).get("quorvel", {}).get("sample_waits", [])
    timed = [w for w in waits if not re.search(r", -1\)|NULL, NULL\)|, 0\) = 0", w)]
    add(f"| Release, idle | one wake-up per tick of Timer1, none between | "
        f"{idle['quorvel']['voluntary']} wake-ups in {idle['fake_seconds']:.0f} s holding "
        f"{idle['ticks_in_window']} ticks; traced: {len(timed)} waits with a time-out | "
        f"{per_tick:.1f} per tick | "
        f"{verdict(idle['quorvel']['voluntary'] <= ticks and not timed)} |")
    if upd.get("instructions_per_update"):
        n = upd["instructions_per_update"]
        add(f"| Release, update | one update with its repaint at most "
            f"{UPDATE_INSTRUCTIONS_BEFORE:,} instructions (callgrind), as on FLTK 1.3 | "
            f"{n:,.0f} instructions | {n / UPDATE_INSTRUCTIONS_BEFORE:.2f} | "
            f"{verdict(n <= UPDATE_INSTRUCTIONS_BEFORE)} |")
    bins = r.get("binaries") or {}
    for name in BUILDS:
        b = bins.get(name)
        if b:
            build = "Release" if name == "quorvel" else "package's build"
            mapped = len(s.get(name, {}).get("shared_objects") or [])
            add(f"| {build}, binary | size (stripped, as packaged) and shared objects, "
                f"beside FLTK 1.3's Release build ({BINARY_BEFORE['stripped_bytes']:,} bytes, "
                f"{len(BINARY_BEFORE['loaded'])} shared objects) | "
                f"{b['stripped_bytes']:,} bytes, {len(b['loaded'])} shared objects (ldd), "
                f"{mapped} mapped | {b['stripped_bytes'] / BINARY_BEFORE['stripped_bytes']:.2f} "
                "| reported |")
    add("")
    add("The Windows program's targets, measured in the same run:")
    add("")
    add("| target | measured | |")
    add("|---|---|---|")
    if win:
        add(f"| quorvel.exe under 300 KB | {win['size_bytes'] / 1024:.0f} KiB | "
            f"{verdict(win['size_bytes'] < 300 * 1024)} |")
        foreign = [d for d in win["dlls"] if d.lower() not in SYSTEM_DLLS]
        add(f"| imports only DLLs Windows ships | {len(win['dlls'])} DLLs | "
            f"{verdict(not foreign)} |")
        ws = win.get("start_up")
        if ws:
            a, b = ws["quorvel.exe"]["paint_ms"], ws["minimal Win32 window"]["paint_ms"]
            c = ws.get("minimal window with common controls 6")
            if c:
                c = c["paint_ms"]
                add(f"| start-up under Wine within 1.10 of the minimal window with the same "
                    f"manifest (and comctl32 6 initialised, as quorvel.exe does) | "
                    f"{a['median']:.0f} ms vs {c['median']:.0f} ms "
                    f"({a['median'] / c['median']:.2f}) | "
                    f"{verdict(a['median'] <= 1.1 * c['median'])} |")
            add(f"| start-up under Wine within 10% of the bare minimal Win32 window (no "
                f"manifest) | {a['median']:.0f} ms vs {b['median']:.0f} ms "
                f"({a['median'] / b['median']:.2f}) | {verdict(a['median'] <= 1.1 * b['median'])} |")
    add("")

    add("## The binary")
    add("")
    binary_table(r, add)
    add("## Where the memory goes")
    add("")
    add("PSS and RSS per mapping, summed by file, from /proc/PID/smaps 2 s after start "
        "(last start-up run); the largest ones:")
    add("")
    for name in ("quorvel", PACKAGED, "oclock", "xeyes", FLOOR):
        maps = s.get(name, {}).get("mappings")
        if not maps:
            continue
        add(f"**{name}** (total PSS {sum(v['pss'] for v in maps.values())} kB, "
            f"RSS {sum(v['rss'] for v in maps.values())} kB, {len(maps)} mappings):")
        add("")
        add("| mapping | PSS kB | RSS kB |")
        add("|---|---|---|")
        for k, v in list(maps.items())[:12]:
            add(f"| `{os.path.basename(k) if k.startswith('/') else k}` | {v['pss']} | {v['rss']} |")
        add("")

    ws = r.get("wake_sources")
    if ws:
        add("## Where the wake-ups come from")
        add("")
        add(f"A traced run of all four at once ({ws['real_seconds']:.0f} s real, "
            f"{ws['fake_seconds']:.0f} s of the programs' time under libfaketime x10, strace -f "
            f"-tt; the first {ws.get('skip_seconds', 0) * 10:.0f} s of program time, the "
            "start-up, left out): the calls made, then the first calls that sleep, each at "
            "its moment in program time from the start.")
        add("")
        for name in ("quorvel", *PEERS):
            w = ws.get(name)
            if not w:
                continue
            calls = ", ".join(f"{k} {v}" for k, v in sorted(w["calls"].items(), key=lambda kv: -kv[1]))
            add(f"- **{name}**: {calls or 'none'}")
            for line in w["sample_waits"][:6]:
                add(f"  - `{line}`")
        add("")

    add("## How it is measured")
    add("")
    add("- **Start-up** (tools/x11/recorder, `xrecorder -- PROGRAM`): the clock starts just "
        "before the fork that "
        "execs the program. *Mapped* is when the X server reports the first top-level "
        "window mapped (SubstructureNotify on the root). The *first picture* cannot be seen in "
        "the protocol (a program may draw in one request or many, and the server paints the "
        "background itself), so the window is watched with the DAMAGE extension from its "
        "creation and its pixels read back (through MIT-SHM) after every reported change; "
        "when it has had no change for 300 ms, the first picture is the change that first "
        "gave the final picture, and the *settled picture* the last change before those "
        "300 ms, later than the first when the program draws the same picture again. "
        "*DAMAGE reports* counts the drawings on the window until then (the map's "
        "background is one). *CPU to the first picture* is the program's running time "
        "(schedstat) read once the window has settled, so it holds everything the program "
        "did until idle. The waiter sleeps on the X connection in between, so it takes no "
        "CPU from the program it measures except for the read-backs.")
    add("- **Memory**: Rss, Pss and Private_Dirty from /proc/PID/smaps_rollup 2 s after the "
        "exec, in the same runs, once the freshly built programs have been written back to "
        "disk (`sync`): until then the pages of a new file count as the process's private "
        "dirty memory. The code mappings' Private_Dirty in the last run's smaps, which must "
        "be 0, checks it: " +
        ", ".join(f"{n} {s[n]['text_private_dirty_kb']} kB" for n in s
                  if isinstance(s[n], dict) and "text_private_dirty_kb" in s[n]) + ".")
    add("- **Idle**: the four programs at once under libfaketime "
        "(`FAKETIME=@2026-12-16 09:00:00 x10`, from a minute boundary at ten times real "
        "speed); libfaketime also shortens the programs' timers and waits by the same "
        "factor.")
    add("- **Update**: bench/update_bench.cpp starts the real program's window (the Xlib "
        "widget set, the stored window definition) in Xvfb and calls `TForm1::FormClick` "
        "in a loop; valgrind's `--toggle-collect=*runUpdates*` counts only that loop.")
    add("- **Windows**: bench/minimal_window.cpp is the reference Win32 program; both run "
        "under `wine` with one wine server kept running for the measurement, taking turns, "
        "timed by the same waiter.")
    add("")
    with open(os.path.join(HERE, "notes.md"), encoding="utf-8") as f:
        add(notes_for(r, f.read()).rstrip())
    add("")

    os.makedirs(DOCS, exist_ok=True)
    with open(os.path.join(DOCS, "benchmarks.md"), "w") as f:
        f.write("\n".join(lines))
    chart(r)


def chart(r):
    s = r["start_up"]
    idle = r["idle"]
    names = [n for n in ("quorvel", PACKAGED, FLOOR, *PEERS) if n in s]
    labels = {"quorvel": "quorvel", PACKAGED: "package", FLOOR: "floor"}
    data = os.path.join(BUILD, "chart.dat")
    with open(data, "w") as f:
        f.write("# k name paint min max pss min max rss min max wakeups settled min max\n")
        for k, n in enumerate(names):
            p, ps, rs, st = s[n]["paint_ms"], s[n]["pss_kb"], s[n]["rss_kb"], s[n]["settled_ms"]
            # The floor and the package's build are not in the idle run.
            wakeups = f"{idle[n]['wakeups_per_240s']:.2f}" if n in idle else "NaN"
            f.write(f"{k} \"{labels.get(n, n)}\" {p['median']} {p['min']} {p['max']} "
                    f"{ps['median']} {ps['min']} {ps['max']} {rs['median']} {rs['min']} "
                    f"{rs['max']} {wakeups} {st['median']} {st['min']} {st['max']}\n")
    script = f"""
set terminal pngcairo size 1200,780 font "DejaVu Sans,10"
set output "{os.path.join(DOCS, 'benchmarks.png')}"
set multiplot layout 2,2 title "Quorvel (Release and the package's build), the bare Xlib window (floor) and the x11-apps clocks ({r['machine']['date']}, median and range)"
set style fill solid 0.6 border -1
set grid ytics
set xrange [-0.6:{len(names) - 0.4}]
set yrange [0:*]
set xtics font ",9"
unset key
set title "Start-up: first picture (left) and settled picture (right), ms"
set boxwidth 0.35
set key top left
plot "{data}" using ($1-0.18):3:xtic(2) with boxes lc rgb "#6a3d9a" title "first picture", \\
     "" using ($1-0.18):3:4:5 with yerrorbars lc rgb "black" pt -1 notitle, \\
     "" using ($1+0.18):13 with boxes lc rgb "#cab2d6" title "settled", \\
     "" using ($1+0.18):13:14:15 with yerrorbars lc rgb "black" pt -1 notitle
unset key
set boxwidth 0.6
set title "PSS 2 s after start (kB)"
plot "{data}" using 1:6:xtic(2) with boxes lc rgb "#1f78b4", \\
     "" using 1:6:7:8 with yerrorbars lc rgb "black" pt -1
set title "RSS 2 s after start (kB)"
plot "{data}" using 1:9:xtic(2) with boxes lc rgb "#33a02c", \\
     "" using 1:9:10:11 with yerrorbars lc rgb "black" pt -1
set title "Idle wake-ups per 240 s, log scale (not run for the package and the floor)"
set logscale y
set yrange [0.5:*]
plot "{data}" using 1:($12 < 0.5 ? 0.5 : $12):xtic(2) with boxes lc rgb "#e31a1c", \\
     "" using 1:($12 < 0.5 ? 0.5 : $12):(sprintf("%.1f", $12)) with labels offset 0,1
unset multiplot
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


if __name__ == "__main__":
    main()
