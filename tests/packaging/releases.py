"""The two releases of the current commit that the packaging tests share, made once a run.

    clone(name) -> the folder of a fresh clone of the commit (made when first asked)
    release(name) -> (clone, exit code, output) of scripts/release.sh in it, into the
                     clone's build/release/ (made when first asked)
    keys() -> the throwaway signing keys (signing_keys.Keys) of the "signed" release

"signed" runs with all three signing variables set to the throwaway keys, "unsigned" with
none; they run one after the other, in different folders and with a different time zone,
locale and umask. test_reproducible.py compares them (the files signing leaves alone,
and each one's files made again the other way round), test_signing.py checks the signed
one as its users check it. Each builds every Debian package in clean chroots, so that
what is compared is two builds. The clean build system and its downloaded packages are the
run's, under build/chroots. What is released is the commit: changes not committed are not
in the clones. The clones and the keys are removed when the test process ends.
"""

import atexit
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
WORK = os.path.join(REPO, "build", "packaging", "releases")
# Each release builds three Debian packages in chroots, and the Windows files.
RELEASE_TIMEOUT = 3600
SIGNING = ["QUORVEL_GPG_KEY", "QUORVEL_CODESIGN_PKCS12", "QUORVEL_CODESIGN_PASSWORD_FILE"]

RUNS = {
    "signed": {"TZ": "UTC", "LC_ALL": "C.UTF-8", "umask": 0o022},
    "unsigned": {"TZ": "Pacific/Chatham", "LC_ALL": "de_DE.UTF-8", "umask": 0o002},
}
_made = {}


def _start():
    if "work" not in _made:
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(WORK)
        _made["work"] = WORK
        atexit.register(_remove)


def _remove():
    if "keys" in _made:
        _made["keys"].close()
    shutil.rmtree(WORK, ignore_errors=True)


def keys():
    _start()
    if "keys" not in _made:
        sys.path.insert(0, HERE)
        import signing_keys
        _made["keys"] = signing_keys.Keys(WORK)
    return _made["keys"]


def clone(name):
    _start()
    folder = os.path.join(WORK, name)
    if ("clone", name) not in _made:
        subprocess.run(["git", "clone", "-q", "--no-local", REPO, folder], check=True,
                       timeout=300)
        _made["clone", name] = folder
    return folder


def environment(name):
    """The environment a release `name` runs in (signing keys only for "signed")."""
    settings = RUNS[name]
    base = keys().env() if name == "signed" else dict(os.environ)
    env = dict(base, TZ=settings["TZ"], LC_ALL=settings["LC_ALL"], LANG=settings["LC_ALL"])
    for variable in ["SOURCE_DATE_EPOCH", "QUORVEL_RELEASE_DIR"]:
        env.pop(variable, None)
    if name != "signed":
        for variable in SIGNING:
            env.pop(variable, None)
    env["QUORVEL_CHROOTS"] = os.environ.get("QUORVEL_CHROOTS") or os.path.join(REPO, "build",
                                                                              "chroots")
    return env


def release(name):
    if ("release", name) not in _made:
        folder = clone(name)
        result = subprocess.run([os.path.join(folder, "scripts", "release.sh")], cwd=folder,
                                env=environment(name), stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, timeout=RELEASE_TIMEOUT,
                                preexec_fn=lambda: os.umask(RUNS[name]["umask"]))
        _made["release", name] = (folder, result.returncode, result.stdout)
    return _made["release", name]
