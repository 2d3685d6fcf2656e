"""Clean Debian systems for the tests: a fresh install of a release, in a chroot.

    image(release, arch="amd64", include=(), variant="minbase") -> path of a tarball
        A base system made with mmdebstrap from deb.debian.org: the release, its -updates
        and its -security suites, main only. It is made once per test run for each set of
        arguments and shared by every test that asks for the same one. The variant is
        mmdebstrap's: "minbase" (the Essential and Required packages, the least any
        installed Debian holds) unless the caller asks for another.

    with CleanSystem(release, arch="amd64", include=(), name=None) as system:
        system.run(cmd, user=None, env=None, timeout=600, check=True, step=None, tty=False,
                   outside=False)
        system.popen(cmd, user=None, env=None, tty=False, log=None)
        system.stop(proc)
        system.copy_in(host_path, inside_path)
        system.path(inside_path)          the host's path of a file inside
        system.processes()                the processes running in it, by their root
        system.add_user_with_sudo(name)   a user whom sudo lets run anything, no password
        system.apt_install(*packages, user=None)
        system.label                      "bookworm/amd64", for messages
    tail(text)                            the last lines of a log, for a message
    mounts_under(path)                    the mount points this process sees under path
    processes_rooted_at(path)             the processes whose root directory is path

Each system is a fresh copy of its image under build/chroots/work/<name>; the trees of
test processes that were killed are removed by the next CleanSystem. A command runs
in it in a mount and PID namespace of its own: /proc, /dev (with /dev/pts) and a
read-only /sys are mounted there and nowhere else, so they vanish with the command's last
process, also when a test is killed or times out, and the host's mount table never shows
them. Every process of a command ends with its first one. On leaving, the tree is removed
only once /proc/self/mountinfo shows no mount under it; otherwise CleanSystem refuses with
a message naming the mount, because a recursive removal through a live bind mount of /dev
would reach into the machine itself.

Commands get a clean environment (PATH, HOME, USER, LOGNAME, LANG=C.UTF-8, plus `env`),
standard input from /dev/null or, with tty=True, from a terminal nobody types into, so a
prompt hangs until the timeout instead of being answered by an end of file. Output goes
to a log under build/chroots/logs/; a failure names the system and the step
("bookworm/amd64: apt cannot install foo: ...") and quotes the end of the log.

X: an X server the test starts on the host is reached from inside through its abstract
socket (@/tmp/.X11-unix/XN): the chroot shares the host's network namespace, so
DISPLAY=:N is all a client needs; nothing of /tmp is shared.

Foreign architectures (arm64) run through qemu-user-static and binfmt_misc: binfmt_misc
is mounted where it is not, qemu's entry is enabled, and when that entry does not hold
the interpreter open itself (no F flag) the interpreter is bind-mounted into the
command's namespace at the path the kernel looks for (an empty file marks that place in
the tree).

Downloaded packages are shared between images, systems and runs: mmdebstrap syncs
/var/cache/apt/archives with build/chroots/apt-archives, and each system gets that
folder's .debs in its own /var/cache/apt/archives (hard links) and gives back the ones it
downloaded when it ends. Systems that run at once thus never wait for each other's apt.

Root only (mmdebstrap, chroot and mounts); needs mmdebstrap, qemu-user-static and
binfmt-support (./scripts/deps.sh package). Environment:
    QUORVEL_CHROOTS          where images, systems, logs and the package cache go
                             (default build/chroots at the top of the tree)
    QUORVEL_REUSE_IMAGES=1   reuse the tarballs a previous run made instead of making
                             them again (to iterate on a test; a real run makes them anew
                             so that they hold the current security updates)
    QUORVEL_KEEP_SYSTEMS=1   leave each system's tree in place after the test
"""

import ctypes
import fcntl
import hashlib
import os
import platform
import pty
import shlex
import shutil
import signal
import subprocess
import termios
import threading
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "e2e"))
import harness  # noqa: E402  (tests/e2e, for what a test needs installed)

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
MIRROR = "http://deb.debian.org/debian"
SECURITY_MIRROR = "http://deb.debian.org/debian-security"
IMAGE_TIMEOUT = 1800
DEFAULT_TIMEOUT = 600
LOG_TAIL_LINES = 60
PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"

# Debian's architecture names and qemu's.
QEMU_NAMES = {"arm64": "aarch64", "armhf": "arm", "i386": "i386", "amd64": "x86_64",
              "riscv64": "riscv64", "ppc64el": "ppc64le", "s390x": "s390x"}
HOST_ARCH = {"x86_64": "amd64", "aarch64": "arm64"}.get(platform.machine(),
                                                         platform.machine())

_images = {}  # what this run has made: key -> tarball
_image_lock = threading.Lock()


class CleanSystemError(RuntimeError):
    """A step on a clean system failed; the message names the system and the step."""


def chroots_dir():
    return os.environ.get("QUORVEL_CHROOTS") or os.path.join(REPO, "build", "chroots")


def _dir(*parts):
    path = os.path.join(chroots_dir(), *parts)
    os.makedirs(path, exist_ok=True)
    return path


def require():
    """Skips the calling test where clean systems cannot be made (not root), and fails
    it where a tool is missing, naming the group that installs it."""
    if os.geteuid() != 0:
        raise unittest.SkipTest("makes chroots with mmdebstrap: run as root")
    harness.need("mmdebstrap", "unshare", "chroot")


def tail(text, lines=LOG_TAIL_LINES):
    return "\n".join(text.rstrip("\n").splitlines()[-lines:])


def _enable_foreign(arch, label):
    """Lets this kernel run `arch`'s programs through qemu; returns the interpreter's
    path when it must be visible inside a chroot, else None."""
    if arch == HOST_ARCH:
        return None
    qemu = QEMU_NAMES.get(arch)
    if qemu is None:
        raise CleanSystemError(f"{label}: no qemu name known for architecture {arch}")
    misc = "/proc/sys/fs/binfmt_misc"
    if not os.path.exists(os.path.join(misc, "status")):
        result = subprocess.run(["mount", "-t", "binfmt_misc", "binfmt_misc", misc],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if result.returncode != 0:
            raise CleanSystemError(f"{label}: cannot mount binfmt_misc: {result.stdout}")
    entry = os.path.join(misc, f"qemu-{qemu}")
    if not os.path.exists(entry) and shutil.which("update-binfmts"):
        subprocess.run(["update-binfmts", "--enable", f"qemu-{qemu}"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        with open(entry) as f:
            text = f.read()
    except OSError:
        raise CleanSystemError(f"{label}: the kernel cannot run {arch} programs: no "
                               f"binfmt_misc entry qemu-{qemu} (is qemu-user-static "
                               "installed? ./scripts/deps.sh package)") from None
    fields = dict(line.split(" ", 1) for line in text.splitlines() if " " in line)
    if not text.startswith("enabled"):
        subprocess.run(["update-binfmts", "--enable", f"qemu-{qemu}"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(entry) as f:
            if not f.read().startswith("enabled"):
                raise CleanSystemError(f"{label}: binfmt_misc entry qemu-{qemu} is disabled")
    if "F" in fields.get("flags:", ""):
        return None  # the kernel holds the interpreter open: nothing needed inside
    return fields["interpreter"]


def image(release, arch="amd64", include=(), variant="minbase"):
    """The path of a tarball of a fresh `release` for `arch` with `include` installed,
    made once per run (see the module's description)."""
    include = tuple(sorted(set(include)))
    key = (release, arch, include, variant)
    label = f"{release}/{arch}"
    with _image_lock:
        if key in _images:
            return _images[key]
        digest = hashlib.sha256(repr(key).encode()).hexdigest()[:12]
        tarball = os.path.join(_dir("images"), f"{release}-{arch}-{variant}-{digest}.tar")
        with open(tarball + ".lock", "w") as lock:
            # Other test processes may make the same image or share the package cache.
            fcntl.flock(lock, fcntl.LOCK_EX)
            if not (os.environ.get("QUORVEL_REUSE_IMAGES") == "1" and
                    os.path.exists(tarball)):
                _make_image(release, arch, include, variant, tarball, label)
        _images[key] = tarball
        return tarball


def _make_image(release, arch, include, variant, tarball, label):
    _enable_foreign(arch, label)
    cache = _dir("apt-archives")
    log_path = os.path.join(_dir("logs"), os.path.basename(tarball) + ".log")
    partial = tarball + ".partial"
    command = [
        "mmdebstrap", f"--variant={variant}", f"--architectures={arch}",
        "--components=main", "--format=tar", "--skip=essential/unlink",
        "--aptopt=Acquire::Retries \"3\"",
        # The packages already downloaded go in before apt looks, and what apt fetched
        # comes back out before mmdebstrap empties the cache and packs the image.
        "--setup-hook=mkdir -p \"$1\"/var/cache/apt/archives/partial",
        f"--setup-hook=sync-in {shlex.quote(cache)} /var/cache/apt/archives/",
        f"--customize-hook=sync-out /var/cache/apt/archives {shlex.quote(cache)}",
        # sudo otherwise warns on each call that it cannot resolve the host's name.
        "--customize-hook=printf '127.0.1.1 %s\\n' \"$(hostname)\" >> \"$1\"/etc/hosts",
    ]
    if include:
        command.append("--include=" + ",".join(include))
    command += [release, partial,
                f"deb {MIRROR} {release} main",
                f"deb {MIRROR} {release}-updates main",
                f"deb {SECURITY_MIRROR} {release}-security main"]
    with open(log_path, "w") as log:
        log.write("$ " + shlex.join(command) + "\n")
        log.flush()
        try:
            result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=log,
                                    stderr=subprocess.STDOUT, timeout=IMAGE_TIMEOUT)
            code = result.returncode
        except subprocess.TimeoutExpired:
            code = f"a timeout ({IMAGE_TIMEOUT} s)"
    if code != 0:
        with open(log_path, errors="replace") as f:
            said = f.read()
        if os.path.exists(partial):
            os.unlink(partial)
        raise CleanSystemError(f"{label}: mmdebstrap cannot make the base system "
                               f"(variant {variant}, with {', '.join(include) or 'nothing'}"
                               f"), it ended with {code}; log {log_path}:\n{tail(said)}")
    os.replace(partial, tarball)


def _link_debs(source, target):
    """Puts the .debs of `source` that `target` lacks into it: hard links, so that it costs
    neither time nor space, and each system's apt has a cache of its own to lock."""
    if not os.path.isdir(source) or not os.path.isdir(target):
        return
    for name in os.listdir(source):
        there = os.path.join(target, name)
        if not name.endswith(".deb") or os.path.exists(there):
            continue
        try:
            os.link(os.path.join(source, name), there)
        except OSError:
            shutil.copyfile(os.path.join(source, name), there)


def mounts_under(path):
    """The mount points this process can see at or below `path`."""
    path = os.path.realpath(path)
    found = []
    with open("/proc/self/mountinfo") as f:
        for line in f:
            # Spaces and the like are octal escapes in mountinfo.
            point = line.split()[4].encode().decode("unicode_escape")
            if point == path or point.startswith(path.rstrip("/") + "/"):
                found.append(point)
    return found


def processes_rooted_at(path):
    """The processes whose root directory is `path`, known by its device and inode. The
    text of /proc/PID/root is no help: for a process in another mount namespace, the kernel
    writes it from that namespace's root, and from inside a chroot or a container the path
    reads as the one on the machine outside, not as this process sees it."""
    here = os.stat(path)
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            there = os.stat(f"/proc/{pid}/root")
        except OSError:
            continue  # ended, or a kernel thread
        if (there.st_dev, there.st_ino) == (here.st_dev, here.st_ino):
            found.append(int(pid))
    return found


# Runs as root on the host, in the new mount and PID namespace, before the chroot: the
# mounts below exist only in that namespace. It stays the namespace's first process and
# waits for the command, so that signals reach the command, and everything in the
# namespace ends when it does.
_ENTER = r"""
set -eu
root=$1 interpreter=$2 userspec=$3 groups=$4 outside=$5
shift 5
mount --rbind /dev "$root/dev"
mount -t sysfs -o ro,nosuid,nodev,noexec sysfs "$root/sys"
if [ -n "$interpreter" ]; then
  mkdir -p "$root$(dirname "$interpreter")"
  [ -e "$root$interpreter" ] || : > "$root$interpreter"
  mount --bind "$(readlink -f "$interpreter")" "$root$interpreter"
fi
# The shell gives a command it puts in the background /dev/null to read before any
# redirection: hand it the real standard input (a terminal, maybe) through fd 3.
exec 3<&0
if [ -n "$outside" ]; then
  "$@" <&3 3<&- &
elif [ -n "$userspec" ]; then
  chroot --userspec="$userspec" --groups="$groups" "$root" "$@" <&3 3<&- &
else
  chroot "$root" "$@" <&3 3<&- &
fi
exec 3<&-
child=$!
trap 'kill -TERM $child 2>/dev/null' TERM INT HUP
while :; do
  set +e
  wait $child
  code=$?
  set -e
  kill -0 $child 2>/dev/null || exit $code
done
"""


class CleanSystem:
    """A fresh copy of image(release, arch, include, variant), as a context manager."""

    _count = 0

    def __init__(self, release, arch="amd64", include=(), variant="minbase", name=None):
        self.release = release
        self.arch = arch
        self.include = tuple(include)
        self.variant = variant
        self.label = f"{release}/{arch}"
        CleanSystem._count += 1
        self.name = name or f"{release}-{arch}-{os.getpid()}-{CleanSystem._count}"
        self.root = os.path.join(chroots_dir(), "work", self.name)
        self.interpreter = None
        self._procs = []
        self._logs = 0

    def __enter__(self):
        require()
        tarball = image(self.release, self.arch, self.include, self.variant)
        self.interpreter = _enable_foreign(self.arch, self.label) or ""
        _sweep()
        if os.path.exists(self.root):
            self._remove()  # left by a run that was killed
        os.makedirs(self.root)
        with open(self.root + ".owner", "w") as f:
            f.write(f"{os.getpid()}\n")
        try:
            subprocess.run(["tar", "-xf", tarball, "-C", self.root, "--numeric-owner"],
                           check=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           timeout=DEFAULT_TIMEOUT)
            # The name servers of the machine the test runs on, for apt.
            shutil.copyfile("/etc/resolv.conf", self.path("/etc/resolv.conf"),
                            follow_symlinks=True)
            _link_debs(_dir("apt-archives"), self.path("/var/cache/apt/archives"))
        except BaseException:
            self._remove()
            raise
        return self

    def __exit__(self, *exc):
        for proc in self._procs:
            self.stop(proc)
        _link_debs(self.path("/var/cache/apt/archives"), _dir("apt-archives"))
        if os.environ.get("QUORVEL_KEEP_SYSTEMS") != "1":
            self._remove()
        return False

    def path(self, inside):
        """The host's path of `inside`, a path in this system."""
        return os.path.join(self.root, inside.lstrip("/"))

    def processes(self):
        """The pids, in this process's namespace, of the processes running in this system."""
        return processes_rooted_at(self.root)

    def copy_in(self, host_path, inside_path, mode=None):
        """Copies a file or a tree from the host to `inside_path` in this system."""
        target = self.path(inside_path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if os.path.isdir(host_path):
            shutil.copytree(host_path, target, symlinks=True, dirs_exist_ok=True)
        else:
            shutil.copyfile(host_path, target)
        if mode is not None:
            os.chmod(target, mode)

    def make_x_socket_folder(self):
        """Makes /tmp/.X11-unix, where X servers put their sockets, as a system with
        systemd makes it at boot (sticky and open to all): Xwayland under KWin 6 does
        not start without it."""
        sockets = self.path("/tmp/.X11-unix")
        os.makedirs(sockets, exist_ok=True)
        os.chmod(sockets, 0o1777)

    def add_user_with_sudo(self, name):
        """A user with a home, whom sudo lets run anything without a password, as on a
        desktop whose owner may administer it."""
        self.run(["useradd", "--create-home", "--shell", "/bin/bash", name],
                 step=f"add user {name}")
        rule = self.path(f"/etc/sudoers.d/{name}")
        with open(rule, "w") as f:
            f.write(f"{name} ALL=(ALL:ALL) NOPASSWD: ALL\n")
        os.chmod(rule, 0o440)

    def apt_install(self, *packages, user=None, timeout=DEFAULT_TIMEOUT):
        """apt-get update and install, without prompts; a failure says what apt said.
        With `user`, as that user through sudo, as a desktop's owner installs."""
        apt = ["env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "-q"]
        if user and user != "root":
            apt = ["sudo", "-n"] + apt
        self.run(apt + ["update"], user=user, timeout=timeout,
                 step="apt cannot update its package lists")
        self.run(apt + ["install", "-y", *packages], user=user, timeout=timeout,
                 step=f"apt cannot install {' '.join(packages)}")

    def _user(self, user):
        """(uid, gid, supplementary gids, home) of a user of this system, read from its
        own account files, not the host's."""
        with open(self.path("/etc/passwd")) as f:
            for line in f:
                fields = line.rstrip("\n").split(":")
                if fields[0] == user:
                    uid, gid, home = fields[2], fields[3], fields[5]
                    break
            else:
                raise CleanSystemError(f"{self.label}: no user {user}")
        groups = [gid]
        with open(self.path("/etc/group")) as f:
            for line in f:
                fields = line.rstrip("\n").split(":")
                if user in fields[3].split(",") and fields[2] not in groups:
                    groups.append(fields[2])
        return uid, gid, groups, home

    def _command(self, cmd, user, env, outside=False):
        if isinstance(cmd, str):
            cmd = ["/bin/sh", "-c", cmd]
        if outside:
            variables = {"PATH": os.environ.get("PATH", PATH), "HOME": "/root",
                         "USER": "root", "LOGNAME": "root", "LANG": "C.UTF-8"}
            variables.update(env or {})
            return self._unshare("", "", "outside", variables, cmd)
        if user and user != "root":
            uid, gid, groups, home = self._user(user)
            userspec, group_list = f"{uid}:{gid}", ",".join(groups)
        else:
            user, home, userspec, group_list = "root", "/root", "", ""
        variables = {"PATH": PATH, "HOME": home, "USER": user, "LOGNAME": user,
                     "LANG": "C.UTF-8"}
        variables.update(env or {})
        return self._unshare(userspec, group_list, "", variables,
                             ["sh", "-c", 'cd "$HOME" && exec "$@"', "sh", *cmd])

    def _unshare(self, userspec, group_list, outside, variables, cmd):
        return ["unshare", "--mount", "--propagation", "private", "--pid", "--fork",
                "--kill-child", f"--mount-proc={self.path('/proc')}",
                "/bin/sh", "-c", _ENTER, "enter", self.root, self.interpreter or "",
                userspec, group_list, outside,
                "/usr/bin/env", "-i", *[f"{k}={v}" for k, v in variables.items()], *cmd]

    def _log_path(self, label):
        self._logs += 1
        safe = "".join(c if c.isalnum() or c in "-_." else "_" for c in label)[:60]
        return os.path.join(_dir("logs"), f"{self.name}-{self._logs:02d}-{safe}.log")

    def popen(self, cmd, user=None, env=None, tty=False, log=None, outside=False):
        """Starts `cmd` (an argument list, or a string for sh -c) inside, from the user's
        home, and returns its Popen; its output goes to the file named in `.log_path`.
        Stop it with stop(); CleanSystem stops what is still running when it ends."""
        command = self._command(cmd, user, env, outside)
        log_path = log or self._log_path(cmd if isinstance(cmd, str) else " ".join(cmd))
        master = slave = None
        if tty:
            master, slave = pty.openpty()

        def start():
            # Dies with the test; with a terminal, makes it the controlling one.
            ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
            if tty:
                fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        with open(log_path, "w") as out:
            proc = subprocess.Popen(command, stdin=slave if tty else subprocess.DEVNULL,
                                    stdout=out, stderr=subprocess.STDOUT,
                                    start_new_session=True, preexec_fn=start)
        if tty:
            os.close(slave)
            proc.terminal = master  # held open, never written: a prompt waits forever
        proc.log_path = log_path
        self._procs.append(proc)
        return proc

    def output(self, proc):
        with open(proc.log_path, errors="replace") as f:
            return f.read()

    def stop(self, proc, grace=5.0):
        """Ends a command started with popen and everything it started."""
        if proc.poll() is None:
            try:
                os.killpg(proc.pid, signal.SIGTERM)
                proc.wait(grace)
            except ProcessLookupError:
                pass
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)  # the namespace ends with unshare
                proc.wait()
        terminal = getattr(proc, "terminal", None)
        if terminal is not None:
            os.close(terminal)
            proc.terminal = None

    def run(self, cmd, user=None, env=None, timeout=DEFAULT_TIMEOUT, check=True, step=None,
            tty=False, outside=False):
        """Runs `cmd` inside to its end and returns (exit code, output). With `check`, an
        exit code other than 0 or a timeout raises CleanSystemError naming `step`. With
        `outside`, `cmd` is a program of this machine, run as root from the current folder
        with the system's /proc, /dev and /sys mounted as for a command inside: for a tool
        that enters the system itself with chroot (autopkgtest's chroot server)."""
        step = step or (cmd if isinstance(cmd, str) else shlex.join(cmd))
        proc = self.popen(cmd, user=user, env=env, tty=tty, log=self._log_path(step),
                          outside=outside)
        try:
            code = proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.stop(proc)
            raise CleanSystemError(
                f"{self.label}: {step}: still running after {timeout} s (waiting for an "
                f"answer?); log {proc.log_path}:\n{tail(self.output(proc))}") from None
        finally:
            self.stop(proc)
            self._procs.remove(proc)
        said = self.output(proc)
        if check and code != 0:
            raise CleanSystemError(f"{self.label}: {step}: exit code {code}; log "
                                   f"{proc.log_path}:\n{tail(said)}")
        return code, said

    def _remove(self):
        # What is left of commands whose first process ended: none should be, since
        # their namespace ended too, but a tree is never removed under a running program.
        # Nothing here chroots further into a subfolder of a system, so a process of the
        # system has its very root.
        for pid in processes_rooted_at(self.root):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + 10
        while processes_rooted_at(self.root) and time.monotonic() < deadline:
            time.sleep(0.1)
        left = mounts_under(self.root)
        if left:
            raise CleanSystemError(
                f"{self.label}: refusing to remove {self.root}: these mounts are still "
                f"under it, and removing the tree would reach into them: {', '.join(left)}"
                " (unmount them with umount -R, then remove the tree)")
        shutil.rmtree(self.root)
        if os.path.exists(self.root + ".owner"):
            os.unlink(self.root + ".owner")


def _sweep():
    """Removes the systems of test processes that were killed before they could."""
    work = _dir("work")
    for entry in os.listdir(work):
        if not entry.endswith(".owner"):
            continue
        try:
            with open(os.path.join(work, entry)) as f:
                os.kill(int(f.read()), 0)
            continue  # its test still runs
        except ProcessLookupError:
            pass
        except (OSError, ValueError):
            continue
        stale = CleanSystem.__new__(CleanSystem)
        stale.label = entry[:-len(".owner")]
        stale.root = os.path.join(work, stale.label)
        if os.path.exists(stale.root):
            stale._remove()
        else:
            os.unlink(os.path.join(work, entry))
