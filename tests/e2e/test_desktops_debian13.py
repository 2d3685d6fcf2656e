"""The desktops Debian 13 brings, from a clean Debian 13 chroot: Plasma 6's KWin on Wayland,
and labwc, Raspberry Pi OS's compositor.

The chroot (tests/packaging/clean_system.py) gets the compositors and the tools the
desktop tests read the screen with, from Debian 13 itself; the program built here and
this folder's tests go in, and test_desktops.py runs inside with QUORVEL_DESKTOPS naming
these desktops: the same checks as on Debian 12, against Debian 13's compositors. Each
desktop is one subtest, so one that cannot start or cannot be reached shows as such.

Root only (the chroot); scripts/test-desktops.sh runs it, with QUORVEL_DESKTOPS_DEBIAN13=1
(the chroot downloads several hundred megabytes the first time).
"""

import os
import re
import shutil
import sys
import unittest

from harness import REPO, helper, program_path

sys.path.insert(0, os.path.join(REPO, "tests", "packaging"))
import clean_system  # noqa: E402

RELEASE = "trixie"
# Debian 13's desktops, each with what its start in test_desktops.py runs.
DESKTOPS = ["kwin_wayland", "labwc"]
PACKAGES = [
    "kwin-wayland", "kwin-style-breeze", "labwc", "wlr-randr", "xwayland", "dbus-daemon",
    # What the checks read the screen and send input with.
    "xdotool", "x11-utils", "x11-apps", "wmctrl", "libfaketime", "python3",
    # The program's own libraries.
    "libx11-6", "libx11-xcb1", "libxcb-randr0", "libxcb-xinerama0", "libxft2",
    "libfontconfig1",
]
INSIDE = "/quorvel"
RUN_TIMEOUT = 600


@unittest.skipUnless(os.environ.get("QUORVEL_DESKTOPS_DEBIAN13") == "1",
                     "set QUORVEL_DESKTOPS_DEBIAN13=1 (scripts/test-desktops.sh does): it "
                     "makes a Debian 13 chroot")
class Debian13Desktops(unittest.TestCase):

    def test_the_desktop_checks_on_debian_13(self):
        clean_system.require()
        program = program_path()
        with clean_system.CleanSystem(RELEASE, include=PACKAGES) as system:
            system.make_x_socket_folder()
            for folder in ("tests/e2e", "tools/x11"):
                system.copy_in(os.path.join(REPO, folder), f"{INSIDE}/{folder}")
            system.copy_in(program, f"{INSIDE}/bin/quorvel", 0o755)
            system.copy_in(helper("QUORVEL_FAKETIME_ALONE", "tests/e2e/libfaketime_alone.so"),
                           f"{INSIDE}/bin/libfaketime_alone.so")
            for desktop in DESKTOPS:
                with self.subTest(desktop=desktop):
                    self.run_inside(system, desktop)

    def run_inside(self, system, desktop):
        artifacts = f"{INSIDE}/artifacts/{desktop}"
        code, said = system.run(
            ["python3", "-m", "unittest", "-v", "test_desktops"],
            env={"QUORVEL_DESKTOPS": desktop, "QUORVEL_PROGRAM": f"{INSIDE}/bin/quorvel",
                 "QUORVEL_FAKETIME_ALONE": f"{INSIDE}/bin/libfaketime_alone.so",
                 "QUORVEL_E2E_ARTIFACTS": artifacts, "PYTHONDONTWRITEBYTECODE": "1",
                 "HOME": f"{INSIDE}/tests/e2e"},
            timeout=RUN_TIMEOUT, check=False, step=f"the desktop tests on {desktop}")
        print(f"\n{system.label}, {desktop}:\n" + "\n".join(
            line for line in said.splitlines() if re.search(
                r"frame \(|enlarged|set \[|leaves| s$|skipped|^(OK|FAILED|Ran)", line)),
            flush=True)
        if os.path.isdir(system.path(artifacts)):
            saved = os.path.join(os.path.dirname(program_path()), "e2e-artifacts", "debian13",
                                 desktop)
            shutil.copytree(system.path(artifacts), saved, dirs_exist_ok=True)
        # A desktop that never ran is no pass: the class must have run its one test.
        whole = re.search(r"setUpClass \(test_desktops\.\S+\) \.\.\. skipped '([^']*)'", said)
        if whole:
            self.skipTest(f"{system.label}, {desktop}: {whole.group(1)}")
        if code != 0 or not re.search(r"^Ran 1 test", said, re.M):
            self.fail(f"{system.label}, {desktop}: exit code {code}:\n"
                      f"{clean_system.tail(said, 80)}")


if __name__ == "__main__":
    unittest.main()
