"""Throwaway signing keys for the tests, made in a folder under build/ and removed after.

Keys(folder) makes, with gpg and openssl (the OpenPGP keys only with openpgp=True, the
default):
  - a GnuPG home with an Ed25519 signing key, and a second home with another key (a
    stranger's, for a repository signed by someone else);
  - a small CA and a code-signing certificate it issued, in a PKCS#12 file with a random
    password in a file beside it.
The keys are dated from 2020 on, so that they are valid at the time of any commit the
release is made from (SOURCE_DATE_EPOCH); gpg refuses to date a signature before its key.
env() gives the environment scripts/release.sh reads its keys from. Nothing of this ever
leaves the folder; close() stops the GnuPG agents and removes it.
"""

import os
import secrets
import shutil
import subprocess
import tempfile

FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
PAST = "2020-01-01 00:00:00"
GPG_PAST = "20200101T000000"


def run(args, **kwargs):
    result = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, timeout=120, **kwargs)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(args)} failed ({result.returncode}):\n{result.stdout}")
    return result.stdout


def at(when):
    """The environment that runs a program at a fixed time (libfaketime)."""
    return dict(os.environ, LD_PRELOAD=FAKETIME_LIB, FAKETIME="@" + when, TZ="UTC")


class Keys:
    def __init__(self, parent, openpgp=True):
        os.makedirs(parent, exist_ok=True)
        self.folder = os.path.abspath(tempfile.mkdtemp(prefix="keys-", dir=parent))
        self.homes = []
        try:
            if openpgp:
                self.gnupg = self.gpg_home("gnupg")
                self.fingerprint = self.gpg_key(self.gnupg, "Quorvel release test")
                self.stranger_gnupg = self.gpg_home("stranger")
                self.stranger = self.gpg_key(self.stranger_gnupg, "Someone else")
            self.make_ca()
            self.pkcs12, self.password = self.code_signing("signer", "Quorvel test publisher")
        except BaseException:
            self.close()
            raise

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def env(self, **more):
        env = dict(os.environ, GNUPGHOME=self.gnupg, QUORVEL_GPG_KEY=self.fingerprint,
                   QUORVEL_CODESIGN_PKCS12=self.pkcs12,
                   QUORVEL_CODESIGN_PASSWORD_FILE=self.password)
        env.update(more)
        return env

    def gpg_home(self, name):
        home = self.path(name)
        os.makedirs(home, mode=0o700)
        self.homes.append(home)
        return home

    def gpg(self, home, *args, faked=None):
        command = ["gpg", "--homedir", home, "--batch", "--no-tty", "--pinentry-mode",
                   "loopback", "--passphrase", ""]
        if faked:
            command += ["--faked-system-time", faked]
        return run(command + list(args))

    def gpg_key(self, home, name, expire="never", faked=GPG_PAST):
        """Makes a key in home; returns its fingerprint."""
        user = f"{name} <test@quorvel.invalid>"
        self.gpg(home, "--quick-gen-key", user, "ed25519", "sign", expire, faked=faked)
        listing = self.gpg(home, "--with-colons", "--list-secret-keys", user)
        fprs = [line.split(":")[9] for line in listing.splitlines() if line.startswith("fpr:")]
        return fprs[-1]

    def openssl(self, *args, when=PAST):
        return run(["openssl", *args], env=at(when) if when else None, cwd=self.folder)

    def make_ca(self):
        self.ca_key, self.ca = self.path("ca.key"), self.path("ca.pem")
        self.openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", self.ca_key,
                     "-out", self.ca, "-subj", "/CN=Quorvel test CA", "-days", "7300",
                     "-addext", "basicConstraints=critical,CA:TRUE",
                     "-addext", "keyUsage=critical,keyCertSign,cRLSign")

    def code_signing(self, name, common_name, usage="codeSigning", days=7300, when=PAST):
        """A certificate from the CA with its key in name.p12; returns (p12, password file).
        usage is its extended key usage."""
        key, csr, cert = (self.path(f"{name}.{ext}") for ext in ("key", "csr", "pem"))
        extensions = self.path(f"{name}.ext")
        with open(extensions, "w") as f:
            f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                    f"extendedKeyUsage={usage}\n")
        self.openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr,
                     "-subj", f"/CN={common_name}", when=when)
        self.openssl("x509", "-req", "-in", csr, "-CA", self.ca, "-CAkey", self.ca_key,
                     "-set_serial", str(secrets.randbits(63)), "-days", str(days),
                     "-extfile", extensions, "-out", cert, when=when)
        password = self.path(f"{name}.password")
        with open(password, "w") as f:
            f.write(secrets.token_hex(16) + "\n")
        p12 = self.path(f"{name}.p12")
        self.openssl("pkcs12", "-export", "-inkey", key, "-in", cert, "-certfile", self.ca,
                     "-name", common_name, "-out", p12, "-passout", f"file:{password}",
                     when=None)
        os.remove(key)
        return p12, password

    def close(self):
        for home in self.homes:
            subprocess.run(["gpgconf", "--homedir", home, "--kill", "all"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        shutil.rmtree(self.folder, ignore_errors=True)
