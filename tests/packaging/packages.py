"""The Debian packages the packaging tests install, built once and shared by them.

Each is built as a release builds it: the source package of this tree
(packaging/linux/source-package.sh, with the changes not yet committed), then the binary
package from it in a clean Debian 12 chroot (packaging/linux/build-deb.sh). A package is
kept under build/packaging/debs/, named after the checksum of its .dsc, so the tests of one
run, and the next run from the same source, build it only once.
"""

import hashlib
import os
import re
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(REPO, "build", "packaging")
BUILD_TIMEOUT = 1800


def version():
    with open(os.path.join(REPO, "CMakeLists.txt")) as f:
        return re.search(r"^project\(quorvel VERSION ([0-9.]+)", f.read(), re.M).group(1)


def run(args, timeout):
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            timeout=timeout)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(args)} failed ({result.returncode}):\n"
                             f"{result.stdout[-6000:]}")
    return result.stdout


def source_package(revision):
    """The .dsc of this tree at `revision`; its files lie beside it."""
    out = os.path.join(OUT, f"source-{revision}")
    run([os.path.join(REPO, "packaging", "linux", "source-package.sh"), str(revision), out],
        timeout=300)
    return os.path.join(out, f"quorvel_{version()}-{revision}.dsc")


def deb(revision=1, arch="amd64"):
    """The path of quorvel_<version>-<revision>_<arch>.deb built from this tree."""
    dsc = source_package(revision)
    with open(dsc, "rb") as f:
        key = hashlib.sha256(f.read()).hexdigest()[:16]
    out = os.path.join(OUT, "debs", key)
    path = os.path.join(out, f"quorvel_{version()}-{revision}_{arch}.deb")
    if not os.path.isfile(path):
        run([os.path.join(REPO, "packaging", "linux", "build-deb.sh"), dsc, arch, out],
            timeout=BUILD_TIMEOUT)
    return path


def control_field(path, field):
    return run(["dpkg-deb", "-f", path, field], timeout=60).strip()
