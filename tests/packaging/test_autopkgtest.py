"""The package's own test (debian/tests/control), run by autopkgtest as Debian's CI runs it.

autopkgtest takes the source package, which names the test, and the amd64 .deb built from
it (packages.py), and runs the test on a clean Debian 12 (clean_system.py): it installs
the package and the test's Depends with apt, then runs the test, which starts
/usr/bin/quorvel under xvfb-run and closes its window. autopkgtest's own verdict counts:
its exit code and the test's line in its summary.

The testbed is reached with autopkgtest's chroot server (autopkgtest-virt-chroot), which
enters a tree with chroot(8), as root. The others do not fit a test run as root here:
autopkgtest-virt-unshare maps users through /etc/subuid, which has no range for root
unless this machine is changed; -schroot needs a chroot configured in /etc/schroot;
-qemu, -lxc, -podman and -docker need an image and a service of their own. The chroot
server mounts nothing, so autopkgtest runs in the clean system's mount and PID namespace,
with its /proc, /dev and /sys mounted there as for the system's own commands, and they
go with it.

Run from the top of the tree: python3 -m unittest discover -s tests/packaging -v
"""

import os
import shutil
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import clean_system  # noqa: E402  (beside this file)
import packages  # noqa: E402

OUT = os.path.join(REPO, "build", "packaging", "autopkgtest")
TIMEOUT = 1200


class AutopkgtestTest(unittest.TestCase):

    def setUp(self):
        clean_system.require()
        clean_system.harness.need("autopkgtest")
        shutil.rmtree(OUT, ignore_errors=True)
        os.makedirs(OUT)

    def test_the_package_test_passes_on_a_clean_debian_12(self):
        dsc = packages.source_package(1)
        deb = packages.deb(1, "amd64")
        with clean_system.CleanSystem("bookworm") as system:
            # -U: the clean system holds no package lists; --no-built-binaries: the test
            # is of the .deb given, so autopkgtest builds nothing from the source.
            code, said = system.run(
                ["autopkgtest", "--apt-upgrade", "--no-built-binaries", "--timeout-test=300",
                 f"--output-dir={OUT}/out", deb, dsc, "--", "chroot", system.root],
                outside=True, check=False, timeout=TIMEOUT, step="autopkgtest")
        summary_path = os.path.join(OUT, "out", "summary")
        summary = ""
        if os.path.exists(summary_path):
            with open(summary_path) as f:
                summary = f.read()
        self.assertEqual(code, 0, f"autopkgtest ended with {code}; summary:\n{summary}\n"
                         f"{clean_system.tail(said)}")
        # One test, the Test-Command of debian/tests/control; a test left out or skipped
        # would show as SKIP and end autopkgtest with 2 or 8, not 0.
        self.assertRegex(summary, r"^command1 +PASS\s*$", said)
        self.assertIn("window: closed, exit code 0", said)
        self.assertRegex(said, r'window: +0x[0-9a-f]+ "Quorvel": \("quorvel" "Quorvel"\) '
                         r'+424x174')


if __name__ == "__main__":
    unittest.main()
