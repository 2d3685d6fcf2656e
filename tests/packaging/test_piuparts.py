"""piuparts, Debian's checker of installation, upgrade and removal, on the amd64 package.

On a clean Debian 12 made with mmdebstrap (clean_system.py: bookworm, its updates and its
security updates, the minbase variant), piuparts runs its two tests of a package file:
it installs revision 2 (packages.py) and purges it; then it installs the package by name
with apt, which finds revision 1 in an apt repository made of it with
packaging/linux/apt-repo.sh, upgrades that to revision 2 and purges it. After each purge
it compares the whole file tree with the one before, and it runs adequate on the installed
package. Its verdict counts: exit code 0 and PASS for both tests.

How piuparts is run, and why:
  --existing-chroot   the base system is the clean system's tree, unpacked as for the
                      other tests; piuparts copies it (hard links, --hard-link) into a
                      folder of its own. Its --basetgz takes only gzip-compressed
                      tarballs, and the shared images are plain tar.
  -m, --extra-repo    the sources the clean system has: piuparts writes its own
                      sources.list from -d and -m, with the release only, so the updates
                      and security suites are named again; and the repository of
                      revision 1, unsigned and so marked trusted, in a folder bind-mounted
                      at the same path inside.
  unshare --mount     piuparts mounts /proc, /dev/pts and the repository in its copy and
                      unmounts them at its end; in a mount namespace of its own they go
                      with it also when it is killed.

Run from the top of the tree: python3 -m unittest discover -s tests/packaging -v
"""

import os
import re
import shutil
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import clean_system  # noqa: E402  (beside this file)
import packages  # noqa: E402
from packages import version  # noqa: E402

WORK = os.path.join(REPO, "build", "packaging", "piuparts")
TIMEOUT = 1800


class PiupartsTest(unittest.TestCase):

    def setUp(self):
        clean_system.require()
        clean_system.harness.need("piuparts")
        # What a killed run left: its mounts went with its namespace.
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(os.path.join(WORK, "tmp"))

    def test_install_purge_and_upgrade_from_the_previous_revision(self):
        older = packages.deb(1, "amd64")
        newer = packages.deb(2, "amd64")
        repo = os.path.join(WORK, "repo")
        subprocess.run([os.path.join(REPO, "packaging", "linux", "apt-repo.sh"), repo, older],
                       check=True, stdout=subprocess.DEVNULL, timeout=300)
        log = os.path.join(WORK, "piuparts.log")
        mirror = clean_system.MIRROR
        with clean_system.CleanSystem("bookworm") as base:
            command = [
                "unshare", "--mount", "--propagation", "private", "--pid", "--fork",
                "--kill-child",
                "piuparts", "--existing-chroot", base.root, "--hard-link",
                "-d", "bookworm", "-m", mirror,
                "--extra-repo", f"deb {mirror} bookworm-updates main",
                "--extra-repo", f"deb {clean_system.SECURITY_MIRROR} bookworm-security main",
                "--extra-repo", f"deb [trusted=yes] file:{repo} stable main",
                "--bindmount", repo, "--tmpdir", os.path.join(WORK, "tmp"), "-l", log,
                newer]
            result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, text=True, timeout=TIMEOUT)
        said = result.stdout
        verdicts = re.findall(r" (?:INFO|ERROR): ((?:PASS|FAIL).*)$", said, re.M)
        self.assertEqual(result.returncode, 0,
                         f"piuparts ended with {result.returncode}: {verdicts}; log {log}:\n"
                         f"{clean_system.tail(said)}")
        self.assertEqual(verdicts, ["PASS: Installation and purging test.",
                                    "PASS: Installation, upgrade and purging tests.",
                                    "PASS: All tests."], f"log {log}")
        # The upgrade test installed the earlier revision from the repository first.
        v = version()
        self.assertIn(f"Setting up quorvel ({v}-1)", said, f"log {log}")
        self.assertIn(f"Unpacking quorvel ({v}-2) over ({v}-1)", said, f"log {log}")
        self.assertEqual(re.findall(r" (WARN|ERROR): ", said), [], f"log {log}")


if __name__ == "__main__":
    unittest.main()
