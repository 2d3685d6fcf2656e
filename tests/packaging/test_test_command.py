"""The test command, run as root where no new mount and PID namespaces can be made (as in
a container that forbids them), stops at its start with one line that says why and what
to run instead, before it installs or builds anything.

Such a place is made here by dropping CAP_SYS_ADMIN from the command's capabilities, which
is what refuses unshare --mount in those containers.

Run from the top of the tree: python3 -m unittest discover -s tests/packaging -v
"""

import os
import shutil
import subprocess
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))


class NoNamespacesTest(unittest.TestCase):
    def setUp(self):
        if os.geteuid() != 0:
            raise unittest.SkipTest("only a run as root makes namespaces: run as root")
        if shutil.which("setpriv") is None:
            raise RuntimeError("setpriv is missing (Debian package util-linux)")

    def test_stops_at_once_with_one_line(self):
        for part in ([], ["packaging"]):
            with self.subTest(part=part):
                result = subprocess.run(
                    ["setpriv", "--bounding-set", "-sys_admin", "--inh-caps", "-sys_admin",
                     os.path.join(REPO, "scripts", "test.sh"), *part],
                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                    text=True, timeout=60)
                lines = result.stdout.splitlines()
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertEqual(len(lines), 1, result.stdout)
                self.assertRegex(lines[0], r"^test\.sh: .*mount and PID namespaces.*; run it ")
                self.assertIn("systemd-nspawn", lines[0])


if __name__ == "__main__":
    unittest.main()
