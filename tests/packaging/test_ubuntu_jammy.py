"""Ubuntu 22.04 LTS (jammy) meets every dependency of the amd64 package, on paper.

Ubuntu's archive cannot be reached from here, so this holds the versions jammy ships and
checks each Depends entry of the built package against them with dpkg's own comparison.
A dependency the table does not know fails until someone adds its jammy version, with its
source. Later Ubuntu releases ship the same libraries at the same or higher versions.

Run from the top of the tree: python3 -m unittest discover -s tests/packaging -v
"""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clean_system  # noqa: E402  (found through the path above)
import packages  # noqa: E402

SYSTEM = "jammy/amd64"

# The versions in jammy's release pocket, as Ubuntu's archive publishes them
# (packages.ubuntu.com, jammy). Its updates pocket only raises them.
JAMMY = {
    "libc6": "2.35-0ubuntu3",
    "libgcc-s1": "12-20220319-1ubuntu1",
    "libstdc++6": "12-20220319-1ubuntu1",
    "libx11-6": "2:1.7.5-1",
    "libx11-xcb1": "2:1.7.5-1",
    "libxcb1": "1.14-3ubuntu3",
    "libxcb-randr0": "1.14-3ubuntu3",
    "libxcb-xinerama0": "1.14-3ubuntu3",
    "libxft2": "2.3.4-1",
    "libfontconfig1": "2.13.1-4.2ubuntu5",
    "libxinerama1": "2:1.1.4-3",
    "libxrandr2": "2:1.5.2-1build1",
    "libxcursor1": "1:1.2.0-2build4",
    "libxfixes3": "1:6.0.0-1",
    "libxext6": "2:1.3.4-1build1",
    "libxrender1": "1:0.9.10-1build4",
}

OPERATORS = {"<<": "lt", "<=": "le", "=": "eq", ">=": "ge", ">>": "gt"}


def version_meets(available, operator, wanted):
    return subprocess.run(["dpkg", "--compare-versions", available, OPERATORS[operator],
                           wanted], timeout=30).returncode == 0


def unmet(depends, shipped):
    """What of a Depends field the shipped versions leave unmet: one line per entry, none
    when all are met. An entry is met when one of its alternatives is."""
    problems = []
    for entry in filter(None, (e.strip() for e in depends.split(","))):
        reasons = []
        for alternative in (a.strip() for a in entry.split("|")):
            m = re.fullmatch(r"([a-z0-9][a-z0-9+.-]+)(?::[a-z0-9-]+)?"
                             r"(?:\s*\(\s*(<<|<=|=|>=|>>)\s*([^ )]+)\s*\))?", alternative)
            if not m:
                reasons.append(f"cannot read {alternative!r}")
                continue
            name, operator, wanted = m.groups()
            if name not in shipped:
                reasons.append(f"{name} is not in the table of jammy's versions; add it, "
                               "with where its version comes from")
            elif operator and not version_meets(shipped[name], operator, wanted):
                reasons.append(f"jammy ships {name} {shipped[name]}")
            else:
                reasons = None
                break
        if reasons:
            problems.append(f"{SYSTEM}: apt cannot install the package: Depends {entry}: "
                            + "; ".join(reasons))
    return problems


class CheckerTest(unittest.TestCase):
    """The check itself tells met from unmet."""

    def test_cases(self):
        shipped = {"libc6": "2.35-0ubuntu3", "libx11-6": "2:1.7.5-1"}
        cases = [
            ("libc6 (>= 2.35)", True),
            ("libc6 (>= 2.36)", False),
            ("libc6 (>> 2.35)", True),
            ("libc6 (>> 2.35-0ubuntu3)", False),
            ("libc6 (<< 2.36), libx11-6 (>= 2:1.4.99.1)", True),
            ("libx11-6 (>= 2:1.8)", False),
            ("libc6, libnew1", False),
            ("libnew1 | libx11-6", True),
            ("libnew1 | libc6 (>= 2.36)", False),
            ("libc6:amd64 (>= 2.34)", True),
        ]
        for depends, met in cases:
            with self.subTest(depends=depends):
                self.assertEqual(unmet(depends, shipped) == [], met, unmet(depends, shipped))


class JammyTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        # The package is built in a clean system of its own.
        clean_system.require()

    def test_every_dependency_is_met(self):
        deb = packages.deb(1, "amd64")
        depends = packages.control_field(deb, "Depends")
        self.assertEqual(unmet(depends, JAMMY), [], f"Depends: {depends}")
        self.assertIn("libc6", depends, "the package says nothing of the C library it needs")


if __name__ == "__main__":
    unittest.main()
