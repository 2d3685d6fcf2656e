"""The texts the Linux build ships, read by the tools that read them, straight from the
build and the source, without building a package: the manual page (man, lexgrog), the
AppStream metainfo (appstreamcli), the menu entry (desktop-file-validate), the
release's notes, which NEWS.md gives to both the metainfo and the Debian changelog, and
the Windows README.txt as packaging/windows/package.py writes it.

ctest runs it (tests/texts/texts_tests.cmake); by hand, from the top of the tree:
QUORVEL_BUILD=build/linux python3 -m unittest -v tests/texts/test_texts.py
"""

import os
import re
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
import harness  # noqa: E402  (for what the checks need installed)
APP_ID = "io.github.quorvel.Quorvel"
TIMEOUT = 60

# What `appstreamcli validate --pedantic` may still say, each for a reason the README's
# "Releases" gives.
KNOWN_APPSTREAM_NOTES = {
    # The id's last part is the program's capitalised name, as Flathub's ids have it.
    "cid-contains-uppercase-letter",
    # Debian 12's AppStream 0.16 does not know AppStream 1.0's <developer>, which the
    # metainfo carries beside <developer_name>.
    "unknown-tag",
}
LANGUAGES = ["de", "es", "fr", "it", "ja", "pt_BR", "zh_CN"]


def build_dir():
    return os.environ.get("QUORVEL_BUILD", os.path.join(REPO, "build", "linux"))


def built(name):
    return os.path.join(build_dir(), "packaging", name)


def run(args, **kwargs):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          timeout=TIMEOUT, **kwargs)


def version():
    with open(os.path.join(REPO, "CMakeLists.txt")) as f:
        return re.search(r"^project\(quorvel VERSION ([0-9.]+)", f.read(), re.M).group(1)


def news_items(release):
    """The items of NEWS.md's entry for a release, each joined into one line."""
    with open(os.path.join(REPO, "NEWS.md"), encoding="utf-8") as f:
        lines = f.read().split("\n")
    start = lines.index(f"## {release}") + 1
    items = []
    for line in lines[start:]:
        if line.startswith("## "):
            break
        if line.startswith("- "):
            items.append(line[2:])
        elif re.match(r"^  +\S", line) and items:
            items[-1] += " " + line.strip()
    return items


def setUpModule():
    harness.need("man", "lexgrog", "appstreamcli", "desktop-file-validate")


def readme():
    with open(os.path.join(REPO, "README.md"), encoding="utf-8") as f:
        return f.read()


class ReadmeLayoutTest(unittest.TestCase):
    """The README's "Layout of the code", which CONTRIBUTING.md sends newcomers to: each
    folder it names is there, and each folder that holds the tree's files is named."""

    # Where a newcomer looks for a folder's job: the top of the tree, and the folders
    # whose every subfolder has a job of its own.
    LISTED_BELOW = ("", "src", "src/platform", "src/platform/x11", "tests", "packaging",
                    "tools")

    def layout(self):
        block = re.search(r"^## Layout of the code\n+```\n(.*?)^```$", readme(),
                          re.M | re.S).group(1)
        named, parent = [], None
        for line in block.splitlines():
            m = re.match(r"^(\S+/) ", line) or re.match(r"^(\S+/)$", line)
            sub = re.match(r"^  (\S+/) ", line)
            if m:
                parent = m.group(1).rstrip("/")
                named.append(parent)
            elif sub:
                named.append(f"{parent}/{sub.group(1).rstrip('/')}")
        return named

    def test_names_every_folder_and_only_folders_that_are_there(self):
        named = self.layout()
        for path in named:
            with self.subTest(named=path):
                self.assertTrue(os.path.isdir(os.path.join(REPO, path)), f"{path} is not there")
        tracked = run(["git", "ls-files"], cwd=REPO).stdout.splitlines()
        folders = {os.path.dirname(f) for f in tracked}
        for above in self.LISTED_BELOW:
            children = sorted({f[len(above) + 1 if above else 0:].split("/")[0]
                               for f in folders if f and f != above and (f + "/").startswith(
                                   above + "/" if above else "")})
            for child in children:
                path = f"{above}/{child}" if above else child
                if child.startswith(".") or path in self.LISTED_BELOW:
                    continue
                with self.subTest(folder=path):
                    # A folder is named itself or through the subfolders the layout lists.
                    self.assertTrue(any(n == path or n.startswith(path + "/") for n in named),
                                    f"the layout does not name {path}/")


class SectionNamesTest(unittest.TestCase):
    """The README's sections that the other texts send readers to are there by that name:
    a heading, or the bold words a paragraph opens with."""

    TEXTS = ("CONTRIBUTING.md", "docs/desktops.md", "docs/reliability.md", "NEWS.md",
             "packaging/linux/quorvel.1.in")

    def named_sections(self, text):
        """The sections `text` names as the README's: 'the README's "A" and "B"', 'the
        README's section "A"', and the manual page's '\\(lqA\\(rq of the README'."""
        text = re.sub(r"\s+", " ", text.replace("\\(lq", '"').replace("\\(rq", '"'))
        found = []
        for refs in re.findall(r'README\'s (?:section )?("[^"]+"(?: and "[^"]+")*)', text):
            found += re.findall(r'"([^"]+)"', refs)
        found += re.findall(r'"([^"]+)" of the README', text)
        return found

    def test_each_named_section_is_there(self):
        text = readme()
        sections = set(re.findall(r"^#+ (.+)$", text, re.M)) | set(
            re.findall(r"^\*\*(.+?)\.\*\*", text, re.M))
        seen = 0
        for name in self.TEXTS:
            with open(os.path.join(REPO, name), encoding="utf-8") as f:
                named = self.named_sections(f.read())
            for section in named:
                seen += 1
                with self.subTest(text=name, section=section):
                    self.assertIn(section, sections)
        # CONTRIBUTING.md alone names five; a pattern that finds none checks nothing.
        self.assertGreaterEqual(seen, 5)


def bench_report():
    """bench/report.py as a module, for its check of the notes."""
    sys.path.insert(0, os.path.join(REPO, "bench"))
    import report
    return report


class BenchNotesTest(unittest.TestCase):
    """The benchmark notes are read after many runs: each section quotes the run it is
    printed with by name, or names the commit it measured (bench/report.py)."""

    def notes(self):
        with open(os.path.join(REPO, "bench", "notes.md"), encoding="utf-8") as f:
            return f.read()

    def test_the_notes_keep_the_rules(self):
        result = run(["python3", os.path.join(REPO, "bench", "report.py"), "--check-notes"])
        self.assertEqual((result.returncode, result.stderr), (0, ""))

    def test_the_check_finds_each_fault(self):
        report = bench_report()
        figures = report.run_figures(None)
        dated = "*Measured at commit 82b382b, before the widget set's rooms.*"
        for notes, fault in (
                (f"## A\n\n{dated}\n\nText.\n", None),
                ("## A\n\nThe floor's PSS was {{floor_pss_kb}} kB in the run above.\n", None),
                ("## A\n\nText of no run.\n", "neither quotes"),
                (f"## A\n\n{dated}\n\nAs in the run above.\n", "says \"the run above\""),
                ("## A\n\nIn the run above {{no_such_figure}}.\n", "is no figure"),
                ("## A\n\n*Measured at commit 0000000, never.*\n\nText.\n",
                 "knows no commit 0000000"),
                (f"## A\n\n{dated}\n\n{{{{floor_pss_kb}}}} kB.\n", "both dated and quoting"),
                (f"## A\n\n{dated}\n\n### B\n\nUndated.\n", "### B: neither quotes")):
            with self.subTest(notes=notes):
                faults = report.check_notes(notes, figures)
                if fault is None:
                    self.assertEqual(faults, [])
                else:
                    self.assertTrue(any(fault in f for f in faults), faults)

    def test_the_published_notes_are_these_notes_filled_in(self):
        # docs/benchmarks.md ends with the notes as report.py filled them in from a run:
        # word for word, each quoted figure some text in its place.
        with open(os.path.join(REPO, "docs", "benchmarks.md"), encoding="utf-8") as f:
            published = f.read()
        notes = self.notes().rstrip()
        start = published.find(notes.split("\n", 1)[0] + "\n")
        self.assertGreater(start, 0, "docs/benchmarks.md holds no notes")
        pattern = "".join("(.+?)" if k % 2 else re.escape(part) for k, part in
                          enumerate(re.split(r"(\{\{\w+\}\})", notes)))
        self.assertRegex(published[start:].rstrip(), re.compile("^" + pattern + "$", re.S))


class ManualPageTest(unittest.TestCase):
    PAGE = built("quorvel.1")

    def render(self):
        result = run(["man", "--warnings", "-l", self.PAGE],
                     env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING=""))
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        return result.stdout

    def test_renders_without_a_warning(self):
        self.assertIn("quorvel - a desktop clock that tells the time with two eyes",
                      self.render())

    def test_its_last_line_names_the_version(self):
        # The README tells users to look there for the version they have.
        last = self.render().rstrip("\n").split("\n")[-1]
        self.assertRegex(last, rf"^Quorvel {re.escape(version())}\s")

    def test_lexgrog_reads_its_name(self):
        result = run(["lexgrog", self.PAGE])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn('"quorvel - a desktop clock that tells the time with two eyes"',
                      result.stdout)

    def test_the_headings_of_a_section_1_page(self):
        headings = [line for line in self.render().splitlines()
                    if re.fullmatch(r"[A-Z][A-Z ]+", line)]
        self.assertEqual(headings, ["NAME", "SYNOPSIS", "DESCRIPTION", "READING THE TIME",
                                    "DIAGNOSTICS", "EXIT STATUS", "ENVIRONMENT", "RESOURCES",
                                    "FILES", "AUTHORS", "REPORTING BUGS", "COPYRIGHT",
                                    "SEE ALSO"])


class MetainfoTest(unittest.TestCase):
    PATH = built(APP_ID + ".metainfo.xml")

    def test_pedantic_validation_says_only_what_is_known(self):
        result = run(["appstreamcli", "validate", "--pedantic", "--no-net", self.PATH])
        out = result.stdout + result.stderr
        self.assertEqual(result.returncode, 0, out)
        notes = re.findall(r"^([EWIP]): [^:]+:\d*:? ?(\S+)", out, re.M)
        self.assertEqual([n for n in notes if n[0] in "EW"], [], out)
        self.assertLessEqual({tag for _, tag in notes}, KNOWN_APPSTREAM_NOTES, out)

    def test_the_release_notes_are_the_news_entry(self):
        root = ElementTree.parse(self.PATH).getroot()
        releases = root.findall("releases/release")
        self.assertEqual([r.get("version") for r in releases], [version()])
        items = [" ".join(li.text.split()) for li in releases[0].findall("description/ul/li")]
        self.assertEqual(items, news_items(version()))

    def test_developer_in_both_forms(self):
        root = ElementTree.parse(self.PATH).getroot()
        self.assertEqual(root.findtext("developer/name"), "The Quorvel authors")
        self.assertEqual(root.findtext("developer_name"), "The Quorvel authors")


class ChangelogTest(unittest.TestCase):
    def test_the_changelog_entry_is_the_news_entry(self):
        # The function of source-package.sh that writes the entry, run on its own.
        with open(os.path.join(REPO, "packaging", "linux", "source-package.sh")) as f:
            script = f.read()
        function = re.search(r"^news_entry\(\) \{\n.*?^\}\n", script, re.M | re.S).group(0)
        result = run(["sh", "-c", f'{function}\nnews_entry "$1"', "sh", version()],
                     env=dict(os.environ, src=REPO))
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        for line in lines:
            self.assertLessEqual(len(line), 80, line)
            self.assertRegex(line, r"^(  \* |    )\S(.*\S)?$")
        items = []
        for line in lines:
            if line.startswith("  * "):
                items.append(line[4:])
            else:
                items[-1] += " " + line.strip()
        self.assertEqual(items, news_items(version()))


class DesktopEntryTest(unittest.TestCase):
    PATH = os.path.join(REPO, "src", "app", "quorvel.desktop")

    def test_validates_silently(self):
        result = run(["desktop-file-validate", self.PATH])
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "", ""))

    def test_names_and_comments_in_each_language(self):
        with open(self.PATH, encoding="utf-8") as f:
            keys = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        for language in LANGUAGES:
            for key in ("GenericName", "Comment"):
                with self.subTest(key=f"{key}[{language}]"):
                    value = keys.get(f"{key}[{language}]", "")
                    self.assertTrue(value.strip())
                    self.assertNotEqual(value, keys[key])


class WindowsReadmeTest(unittest.TestCase):
    """README.txt as package.py writes it into the zip and the installer."""

    @staticmethod
    def rendered(version, running):
        import importlib.util
        found = importlib.util.spec_from_file_location(
            "package", os.path.join(REPO, "packaging", "windows", "package.py"))
        package = importlib.util.module_from_spec(found)
        found.loader.exec_module(package)
        return package.windows_text(package.TEXTS[0][1], version, running).decode("utf-8")

    def test_each_heading_is_underlined_to_its_length(self):
        for number in (version(), "2.0", "10.20.300"):
            for running in ("portable", "installed"):
                with self.subTest(version=number, running=running):
                    lines = self.rendered(number, running).split("\r\n")
                    self.assertEqual(lines[0], f"Quorvel {number} for Windows")
                    underlined = [(above, line) for above, line in zip(lines, lines[1:])
                                  if re.fullmatch(r"=+|-+", line)]
                    self.assertGreater(len(underlined), 3)
                    for above, line in underlined:
                        self.assertEqual(len(line), len(above), above)

    def test_names_only_what_the_windows_files_hold(self):
        # Neither the zip nor the installer holds README.md or the source.
        for running in ("portable", "installed"):
            with self.subTest(running=running):
                text = self.rendered(version(), running)
                self.assertNotIn("README.md", text)
                self.assertNotRegex(text, r"@[A-Z_]+@")
                self.assertIn("https://example.org/quorvel", text)


if __name__ == "__main__":
    unittest.main()
