"""The README's commands that add the apt repository, run as written against a local web
server that answers as a server may: with an error, with a web page instead of a file, or
with the real files, as packaging/linux/apt-repo.sh makes them with a throwaway key.

What needs root is kept under build/: `sudo` is a stand-in that runs the command as it is
but with every /etc/apt/ path moved under the test's own folder, and `apt` one that notes
what it was asked. curl, gpg, apt-get and install are the real ones.

ctest runs it (tests/texts/texts_tests.cmake); by hand, from the top of the tree:
python3 -m unittest -v tests/texts/test_readme_commands.py
"""

import functools
import http.server
import os
import re
import shutil
import subprocess
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
WORK = os.path.join(REPO, "build", "texts", "readme-commands")
PUBLISHED = "https://example.org/quorvel/apt"
KEYRING = "quorvel-archive-keyring.gpg"
SOURCES = "quorvel.sources"
TIMEOUT = 120
PAGE = (b"<!DOCTYPE html>\n<html><head><title>Example Domain</title></head>\n"
        b"<body><h1>Example Domain</h1></body></html>\n")

SUDO = r"""#!/bin/sh
# Runs the command as this user, with the paths under /etc/apt/ moved into the test's folder.
n=$#
for arg; do
  case $arg in /etc/apt/*) arg=$QUORVEL_TEST_ROOT$arg ;; esac
  set -- "$@" "$arg"
done
shift "$n"
exec "$@"
"""
APT = """#!/bin/sh
echo "$*" >>"$QUORVEL_TEST_ROOT/apt.log"
"""


def readme_block():
    """The README's shell block that adds the repository."""
    with open(os.path.join(REPO, "README.md"), encoding="utf-8") as f:
        blocks = re.findall(r"^```sh\n(.*?)^```$", f.read(), re.M | re.S)
    found = [b for b in blocks if SOURCES in b and "mktemp" in b]
    if len(found) != 1:
        raise AssertionError(f"the README has {len(found)} blocks that add the repository")
    return found[0]


def run(args, **kwargs):
    result = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, timeout=TIMEOUT, **kwargs)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(args)} failed ({result.returncode}):\n{result.stdout}")
    return result.stdout


def real_files(folder):
    """The keyring and the entry as a signed release publishes them, made by apt-repo.sh
    with a key of this test's own."""
    home = os.path.join(folder, "gnupg")
    os.makedirs(home, mode=0o700)
    gpg = ["gpg", "--homedir", home, "--batch", "--no-tty", "--pinentry-mode", "loopback",
           "--passphrase", ""]
    # Made a day back, so that signing at the current time is not before the key.
    run(gpg + ["--faked-system-time", f"{int(time.time()) - 86400}!", "--quick-gen-key",
               "Quorvel test <test@quorvel.invalid>", "ed25519", "sign", "never"])
    listing = run(gpg + ["--with-colons", "--list-secret-keys"])
    fingerprint = [l.split(":")[9] for l in listing.splitlines() if l.startswith("fpr:")][0]
    repo = os.path.join(folder, "apt")
    env = dict(os.environ, GNUPGHOME=home, QUORVEL_GPG_KEY=fingerprint,
               SOURCE_DATE_EPOCH=str(int(time.time())))
    try:
        run([os.path.join(REPO, "packaging", "linux", "apt-repo.sh"), repo], env=env)
    finally:
        subprocess.run(["gpgconf", "--homedir", home, "--kill", "all"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    files = {}
    for name in (KEYRING, SOURCES):
        with open(os.path.join(repo, name), "rb") as f:
            files[name] = f.read()
    return files


class Server(http.server.BaseHTTPRequestHandler):
    """Answers every path with `answer(name)`: (status, body)."""

    def __init__(self, answer, *args, **kwargs):
        self.answer = answer
        super().__init__(*args, **kwargs)

    def do_GET(self):
        status, body = self.answer(os.path.basename(self.path))
        self.send_response(status)
        self.send_header("Content-Type", "text/html" if body.startswith(b"<") else
                         "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class AptRepositoryCommandsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(WORK)
        cls.files = real_files(os.path.join(WORK, "release"))
        cls.block = readme_block()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(WORK, ignore_errors=True)

    def run_block(self, name, answer):
        """Runs the README's block against a server that answers with `answer`; returns
        (output, the test's root, the temporary folder's parent, apt's calls)."""
        root = os.path.join(WORK, name, "root")
        tmp = os.path.join(WORK, name, "tmp")
        home = os.path.join(WORK, name, "home")
        bin_dir = os.path.join(WORK, name, "bin")
        for folder in (root, tmp, home, bin_dir):
            os.makedirs(folder)
        for tool, text in (("sudo", SUDO), ("apt", APT)):
            with open(os.path.join(bin_dir, tool), "w") as f:
                f.write(text)
            os.chmod(os.path.join(bin_dir, tool), 0o755)
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                                 functools.partial(Server, answer))
        thread = threading.Thread(target=server.serve_forever, daemon=True)
        thread.start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        address = f"http://127.0.0.1:{server.server_address[1]}/quorvel/apt"
        script = self.block.replace(PUBLISHED, address)
        self.assertNotEqual(script, self.block, "the block names no repository address")
        env = {"PATH": bin_dir + os.pathsep + os.environ["PATH"], "HOME": home,
               "GNUPGHOME": os.path.join(home, ".gnupg"), "TMPDIR": tmp, "LANG": "C.UTF-8",
               "QUORVEL_TEST_ROOT": root}
        result = subprocess.run(["sh", "-c", script], env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                timeout=TIMEOUT)
        calls = []
        if os.path.exists(os.path.join(root, "apt.log")):
            with open(os.path.join(root, "apt.log")) as f:
                calls = f.read().splitlines()
        return result.stderr, root, tmp, calls

    def test_a_server_that_does_not_give_the_files(self):
        real = self.files
        cases = [
            ("not-found", lambda name: (404, b"Not Found\n"), "404"),
            ("a-web-page", lambda name: (200, PAGE), "no valid OpenPGP data"),
            ("a-web-page-for-the-entry",
             lambda name: (200, real[name] if name == KEYRING else PAGE),
             "The list of sources could not be read"),
        ]
        for name, answer, said in cases:
            with self.subTest(name):
                stderr, root, tmp, calls = self.run_block(name, answer)
                self.assertIn(said, stderr)
                written = [os.path.join(d, f) for d, _, fs in os.walk(root) for f in fs]
                self.assertEqual([w for w in written if not w.endswith("apt.log")], [],
                                 stderr)
                self.assertEqual(calls, ["install curl gpg"], stderr)
                self.assertEqual(os.listdir(tmp), [], "the temporary folder was left")

    def test_the_real_files(self):
        stderr, root, tmp, calls = self.run_block(
            "real", lambda name: (200, self.files[name]) if name in self.files
            else (404, b"Not Found\n"))
        for name, place in ((KEYRING, "etc/apt/keyrings"), (SOURCES, "etc/apt/sources.list.d")):
            path = os.path.join(root, place, name)
            with self.subTest(name):
                self.assertTrue(os.path.isfile(path), stderr)
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), self.files[name])
                self.assertEqual(os.stat(path).st_mode & 0o777, 0o644)
        self.assertEqual(calls, ["install curl gpg", "update", "install quorvel"], stderr)
        self.assertEqual(os.listdir(tmp), [], "the temporary folder was left")
        with open(os.path.join(root, "etc/apt/sources.list.d", SOURCES)) as f:
            # The keyring is where the entry says it is.
            self.assertIn("Signed-By: /etc/apt/keyrings/" + KEYRING, f.read())


class AutostartCommandsTest(unittest.TestCase):
    """The README's entry for starting a clock built from source at login."""

    def test_the_entry_is_valid_and_starts_the_built_program(self):
        with open(os.path.join(REPO, "README.md"), encoding="utf-8") as f:
            blocks = re.findall(r"^```sh\n(.*?)^```$", f.read(), re.M | re.S)
        found = [b for b in blocks if "autostart" in b and "build/linux/quorvel" in b]
        self.assertEqual(len(found), 1, "the README's blocks that write the entry")
        home = os.path.join(WORK, "autostart-home")
        clone = os.path.join(WORK, "a clone with a space")
        shutil.rmtree(os.path.join(WORK), ignore_errors=True)
        os.makedirs(home)
        os.makedirs(clone)
        self.addCleanup(shutil.rmtree, WORK, True)
        run(["sh", "-c", found[0]], cwd=clone, env=dict(os.environ, HOME=home, PWD=clone))
        folder = os.path.join(home, ".config", "autostart")
        self.assertEqual(os.listdir(folder), ["quorvel.desktop"])
        entry = os.path.join(folder, "quorvel.desktop")
        self.assertEqual(run(["desktop-file-validate", entry]), "")
        with open(entry) as f:
            keys = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        self.assertEqual(keys["Exec"], f'"{clone}/build/linux/quorvel"')


if __name__ == "__main__":
    unittest.main()
