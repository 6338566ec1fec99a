#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""What the set-up commands ask for: `make run` and `make deb` install no test-only package, and
scripts/install-deps treats what is there, root, sudo and the dpkg lock as it should.

Run as `test_setup.py <source folder> <check>`. Nothing is installed: apt only simulates, against
an empty dpkg status, and the install runs go to stand-ins for dpkg-query, apt-get and id.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

TEST_GROUPS = ["test", "e2e", "wayland", "gnome", "package-checks", "ci"]
# Named by the test group for its own sake (gsettings), and also pulled in by what building needs
# (Qt's private headers depend on libinput-dev, whose libwacom-dev brings GLib's tools).
NEEDED_BY_THE_BUILD_TOO = {"libglib2.0-bin"}


def run(argv, check=True, **kwargs):
    result = subprocess.run(argv, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                            **kwargs)
    if check and result.returncode != 0:
        raise AssertionError(f"{' '.join(argv)} failed ({result.returncode}):\n"
                             f"{result.stdout}{result.stderr}")
    return result


def install_deps(source, *args, **kwargs):
    return run([os.path.join(source, "scripts", "install-deps"), *args], **kwargs)


def listed(source, *groups):
    names = install_deps(source, "--print", *groups).stdout.split()
    return {alternative for name in names for alternative in name.split("|")}


def groups_asked_by(source, target):
    """The groups `make <target>` hands scripts/install-deps, read from make's dry run."""
    dry = run(["make", "--dry-run", "-C", source, target, "BUILD=/nonexistent/build"]).stdout
    calls = re.findall(r"^scripts/install-deps(.*)$", dry, re.M)
    assert len(calls) == 1, f"make {target} runs install-deps {len(calls)} times:\n{dry}"
    return calls[0].split()


def closure(names):
    """Every package apt would install for these on a system with nothing installed."""
    result = run(["apt-get", "install", "--simulate", "--no-install-recommends",
                  "-o", "Dir::State::status=/dev/null", *sorted(names)],
                 env={**os.environ, "DEBIAN_FRONTEND": "noninteractive"})
    return set(re.findall(r"^Inst (\S+) ", result.stdout, re.M))


def check_target(source, target, expected_groups):
    groups = groups_asked_by(source, target)
    assert groups == expected_groups, f"make {target} asks for {groups}"
    asked = listed(source, *groups)
    test_only = (listed(source, *TEST_GROUPS) - listed(source, "build", "run", "package")
                 - NEEDED_BY_THE_BUILD_TOO)
    assert not asked & test_only, f"make {target} asks for {sorted(asked & test_only)}"
    # Nor does anything it asks for bring one in.
    planned = closure(name for name in asked if apt_knows(name))
    assert not planned & test_only, f"make {target} brings in {sorted(planned & test_only)}"
    print(f"make {target}: {len(asked)} packages asked, {len(planned)} on an empty system")


def apt_knows(name):
    policy = run(["apt-cache", "policy", name], check=False).stdout
    return re.search(r"^  Candidate: [^(]", policy, re.M) is not None


def run_deps(source):
    check_target(source, "run", ["build", "run"])


def deb_deps(source):
    check_target(source, "deb", ["build", "run", "package"])


class StandIns:
    """A PATH of stand-ins: dpkg-query answers from a table, apt-get and apt-cache log their
    arguments, id says the user; the few real tools the script uses are linked in."""

    def __init__(self, statuses, uid, sudo):
        self.folder = tempfile.mkdtemp(prefix="stowly-setup-")
        self.log = os.path.join(self.folder, "log")
        for tool in ("bash", "env", "grep", "awk", "cat"):
            os.symlink(shutil.which(tool), os.path.join(self.folder, tool))
        table = "\n".join(f"{name}) echo {status};;" for name, status in statuses.items())
        self.script("dpkg-query", f'case "${{@: -1}}" in\n{table}\n*) exit 1;;\nesac')
        self.script("apt-get", f'echo "apt-get $*" >> {self.log}')
        self.script("apt-cache", 'echo "  Candidate: 1.0"')
        self.script("id", f"echo {uid}")
        if sudo:
            self.script("sudo", f'echo "sudo" >> {self.log}; exec "$@"')

    def script(self, name, body):
        path = os.path.join(self.folder, name)
        with open(path, "w") as f:
            f.write(f"#!{shutil.which('bash')}\n{body}\n")
        os.chmod(path, 0o755)

    def calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return f.read().splitlines()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.folder, ignore_errors=True)
        return False


def install_runs(source):
    names = sorted(listed(source, "run"))
    everything = {name: "installed" for name in names}
    cases = [
        # what dpkg says, user id, sudo there, exit status, what apt-get and sudo are asked
        ("all installed", everything, 0, False, 0, []),
        ("triggers pending", {**everything, names[0]: "triggers-pending"}, 0, False, 0, []),
        ("one missing, root", {**everything, names[0]: "not-installed"}, 0, False, 0,
         ["apt-get -o DPkg::Lock::Timeout=600 update -qq",
          f"apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends {names[0]}"]),
        ("one unpacked, user with sudo", {**everything, names[0]: "unpacked"}, 1000, True, 0,
         ["sudo", "apt-get -o DPkg::Lock::Timeout=600 update -qq", "sudo",
          f"apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends {names[0]}"]),
        ("one missing, user without sudo", {**everything, names[0]: "not-installed"}, 1000,
         False, 1, []),
    ]
    for name, statuses, uid, sudo, status, calls in cases:
        with StandIns(statuses, uid, sudo) as stand_ins:
            result = install_deps(source, "run", check=False,
                                  env={"PATH": stand_ins.folder, "HOME": stand_ins.folder})
            assert result.returncode == status, (name, result.returncode, result.stderr)
            assert stand_ins.calls() == calls, (name, stand_ins.calls())
            if status:
                # One line that says what to run.
                lines = result.stderr.splitlines()
                assert len(lines) == 1 and names[0] in lines[0] \
                    and "apt-get install" in lines[0], (name, result.stderr)


CHECKS = {f.__name__: f for f in (run_deps, deb_deps, install_runs)}


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in CHECKS:
        print(f"usage: {sys.argv[0]} <source folder> {{{'|'.join(CHECKS)}}}", file=sys.stderr)
        return 2
    try:
        CHECKS[sys.argv[2]](sys.argv[1])
    except AssertionError as error:
        print(f"FAIL {sys.argv[2]}: {error}", flush=True)
        return 1
    print(f"PASS {sys.argv[2]}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
