#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Debian package, checked for real.

Run as `test_package.py <work folder> <check> [...]`. `build` packs the normal build with CPack
into the work folder; every other check reads the one package found there. Nothing is installed
on the machine: the package is looked into with dpkg-deb, unpacked with dpkg -x into a temporary
root, and apt only simulates its installation.
"""

import glob
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402

APP_ID = "io.stowly.Stowly"
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
PANEL = "^Stowly$"

# Every file of the package, with its mode. Folders are checked apart: root's, 0755.
EXPECTED_FILES = [
    ("usr/bin/stowly", 0o755),
    # The application, which the program loads when it is to become the running Stowly.
    ("usr/lib/stowly/libstowlygui.so", 0o644),
    (f"usr/share/applications/{APP_ID}.desktop", 0o644),
    (f"usr/share/dbus-1/services/{APP_ID}.service", 0o644),
    ("usr/share/doc/stowly/changelog.gz", 0o644),
    ("usr/share/doc/stowly/copyright", 0o644),
    (f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg", 0o644),
    (f"usr/share/icons/hicolor/symbolic/apps/{APP_ID}-symbolic.svg", 0o644),
    *[(f"usr/share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png", 0o644) for n in ICON_SIZES],
    ("usr/share/man/man1/stowly.1.gz", 0o644),
    (f"usr/share/metainfo/{APP_ID}.metainfo.xml", 0o644),
]

# What the program loads at run time without linking it: dpkg-shlibdeps cannot see these.
QML_MODULE_PACKAGES = [
    "qml6-module-qtquick", "qml6-module-qtquick-controls", "qml6-module-qtquick-templates",
    "qml6-module-qtquick-layouts", "qml6-module-qtquick-window", "qml6-module-qtqml-workerscript",
    "qml6-module-qtquick-shapes",
]
# A few the binary links, as dpkg-shlibdeps must have found them.
LINKED_PACKAGES = ["libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6",
                   "libqt6dbus6", "libqt6quick6", "libxcb1"]


def run(argv, check=True, **kwargs):
    result = subprocess.run(argv, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                            **kwargs)
    if check and result.returncode != 0:
        raise AssertionError(f"{' '.join(argv)} failed ({result.returncode}):\n"
                             f"{result.stdout}{result.stderr}")
    return result


def package(work):
    found = glob.glob(os.path.join(work, "stowly_*.deb"))
    assert len(found) == 1, f"expected one package in {work}, found {found}"
    return found[0]


def field(deb, name):
    return run(["dpkg-deb", "--field", deb, name]).stdout.strip()


class Unpacked:
    """The package unpacked with dpkg -x into a temporary root."""

    def __init__(self, deb):
        self.deb = deb

    def __enter__(self):
        self.root = tempfile.mkdtemp(prefix="stowly-deb-")
        run(["dpkg", "-x", self.deb, self.root])
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.root, ignore_errors=True)
        return False

    def path(self, relative):
        return os.path.join(self.root, relative)


# --- the checks ----------------------------------------------------------------------------------

def build(work, cpack, config):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    result = run([cpack, "--config", config, "-G", "DEB", "-B", os.path.join(work, "cpack"),
                  "-D", f"CPACK_OUTPUT_FILE_PREFIX={work}"], check=False)
    print(result.stdout + result.stderr)
    assert result.returncode == 0, "cpack failed"
    deb = package(work)
    version = field(deb, "Version")
    arch = run(["dpkg", "--print-architecture"]).stdout.strip()
    assert os.path.basename(deb) == f"stowly_{version}_{arch}.deb", deb
    shutil.rmtree(os.path.join(work, "cpack"), ignore_errors=True)


def contents(work):
    deb = package(work)
    files, folders = {}, {}
    for line in run(["dpkg-deb", "--contents", deb]).stdout.splitlines():
        # drwxr-xr-x root/root         0 2026-12-15 06:00 ./usr/bin/
        mode, owner, _size, _date, _time, path = line.split(None, 5)
        assert owner == "root/root", line
        path = path[2:] if path.startswith("./") else path
        (folders if mode.startswith("d") else files)[path.rstrip("/")] = mode
    expected = {path: mode for path, mode in EXPECTED_FILES}
    assert set(files) == set(expected), (f"missing: {sorted(set(expected) - set(files))}, "
                                         f"unexpected: {sorted(set(files) - set(expected))}")
    for path, mode in expected.items():
        assert files[path] == "-" + symbolic(mode), f"{path}: {files[path]}"
    for path, mode in folders.items():
        assert mode == "drwxr-xr-x", f"{path}: {mode}"

    assert field(deb, "Package") == "stowly"
    assert field(deb, "Architecture") == run(["dpkg", "--print-architecture"]).stdout.strip()
    depends = {re.split(r"[ (]", d.strip())[0]
               for alternative in field(deb, "Depends").split(",")
               for d in alternative.split("|")}
    missing = [p for p in QML_MODULE_PACKAGES + LINKED_PACKAGES if p not in depends]
    assert not missing, f"Depends lacks {missing}: {field(deb, 'Depends')}"

    with Unpacked(deb) as root:
        binary = root.path("usr/bin/stowly")
        version = run([binary, "--version"]).stdout.strip()
        assert version == f"stowly {field(deb, 'Version')}", version
        assert "not stripped" not in run(["file", binary]).stdout, "the program is not stripped"
        module = root.path("usr/lib/stowly/libstowlygui.so")
        assert "not stripped" not in run(["file", module]).stdout, "the module is not stripped"


def symbolic(mode):
    bits = "rwxrwxrwx"
    return "".join(bit if mode & (1 << (8 - i)) else "-" for i, bit in enumerate(bits))


def desktop_metadata(work):
    with Unpacked(package(work)) as root:
        desktop = root.path(f"usr/share/applications/{APP_ID}.desktop")
        result = run(["desktop-file-validate", desktop], check=False)
        assert result.returncode == 0 and not result.stdout.strip(), result.stdout + result.stderr

        metainfo = root.path(f"usr/share/metainfo/{APP_ID}.metainfo.xml")
        result = run(["appstreamcli", "validate", "--no-net", metainfo], check=False)
        print(result.stdout + result.stderr)
        assert result.returncode == 0, "appstreamcli rejects the metainfo"
        component = ElementTree.parse(metainfo).getroot()
        assert component.findtext("id") == APP_ID
        launchable = component.findtext("launchable[@type='desktop-id']")
        assert os.path.exists(root.path(f"usr/share/applications/{launchable}")), launchable
        binary = component.findtext("provides/binary")
        assert os.access(root.path(f"usr/bin/{binary}"), os.X_OK), binary
        assert component.find("content_rating") is not None
        screenshots = [image.text for image in component.iter("image")]
        pictures = read_picture_names()
        assert screenshots, "no screenshots"
        for url in screenshots:
            assert url.startswith("https://"), url
            assert os.path.basename(url) in pictures, f"{url} is none of the panel pictures"
        version = field(package(work), "Version")
        assert component.find(f"releases/release[@version='{version}']") is not None

        with open(root.path(f"usr/share/dbus-1/services/{APP_ID}.service")) as f:
            service = f.read().splitlines()
        assert service == ["[D-BUS Service]", f"Name={APP_ID}",
                           "Exec=/usr/bin/stowly --dbus-service"], service

        for size in ICON_SIZES:
            with open(root.path(f"usr/share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png"),
                      "rb") as f:
                header = f.read(24)
            assert header[:8] == b"\x89PNG\r\n\x1a\n", size
            assert struct.unpack(">II", header[16:24]) == (size, size), size

        # The manual page renders cleanly and covers everything --help offers.
        page = root.path("usr/share/man/man1/stowly.1.gz")
        result = run(["man", "--warnings", "-l", page], check=False,
                     env={**os.environ, "MANWIDTH": "80", "MAN_KEEP_FORMATTING": "0"})
        assert result.returncode == 0 and not result.stderr.strip(), result.stderr
        text = re.sub(r".\x08", "", result.stdout)
        usage = run([root.path("usr/bin/stowly"), "--help"]).stdout
        offered = re.findall(r"^  (-\w, --[\w-]+|[a-z]+)\s", usage, re.M)
        assert offered, usage
        for entry in offered:
            for word in entry.split(", "):
                assert re.search(rf"(^|\s){re.escape(word)}\b", text), f"{word} not in the page"
        for name in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "DISPLAY",
                     "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "stowly.json",
                     "Stowly.conf", "--dbus-service"):
            assert name in text, f"{name} not in the page"


def read_picture_names():
    """The panel pictures tests/e2e/screenshots/README.md lists."""
    readme = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e",
                          "screenshots", "README.md")
    with open(readme) as f:
        return set(re.findall(r"`(\d-[a-z]+\.png)`", f.read()))


def lintian(work):
    result = run(["lintian", "--fail-on", "error", "--display-info", package(work)], check=False)
    print(result.stdout + result.stderr)
    errors = [line for line in result.stdout.splitlines() if line.startswith("E:")]
    assert result.returncode == 0 and not errors, f"lintian: {errors}"
    hardening = re.findall(r"\bhardening-\S+", result.stdout)
    assert not hardening, f"lintian: {hardening}"


def dependencies(work):
    # Resolved against this machine's package lists as if nothing were installed (an empty dpkg
    # status), so that what is installed here, Stowly's own package included, changes nothing.
    result = run(["apt-get", "install", "--simulate", "--no-install-recommends",
                  "-o", "Dir::State::status=/dev/null", package(work)],
                 check=False, env={**os.environ, "DEBIAN_FRONTEND": "noninteractive"})
    print(result.stdout + result.stderr)
    assert result.returncode == 0, "apt cannot install the package"
    assert re.search(r"^Inst stowly ", result.stdout, re.M), "apt would not install stowly"
    planned = re.findall(r"^Inst (\S+) ", result.stdout, re.M)
    print(f"apt plans {len(planned)} packages on an empty system")
    for name in QML_MODULE_PACKAGES + LINKED_PACKAGES:
        assert name in planned, f"apt would not bring {name}"


def hardening(work):
    """Built with Debian's hardening flags, as hardening-check sees them, and with no RUNPATH."""
    with Unpacked(package(work)) as root:
        binary = root.path("usr/bin/stowly")
        # Control-flow protection is what Debian 13's dpkg-buildflags adds beyond Debian 12's
        # (which the build takes as they come): not asked of the program here.
        result = run(["hardening-check", "--nocfprotection", binary], check=False)
        print(result.stdout + result.stderr)
        assert result.returncode == 0, "hardening-check fails"
        dynamic = run(["readelf", "--dynamic", binary]).stdout
        assert not re.search(r"\((RUNPATH|RPATH)\)", dynamic), dynamic


def activation(work):
    """`stowly toggle` with no Stowly running: the bus starts the unpacked program through a
    copy of the package's service file, and that Stowly (first launch) ends with its panel shown,
    once, and its icon in the tray."""
    with Unpacked(package(work)) as root, \
            harness.Session(root.path("usr/bin/stowly"), name="deb") as session:
        with open(root.path(f"usr/share/dbus-1/services/{APP_ID}.service")) as f:
            service = f.read().replace("Exec=/usr/bin/stowly",
                                       f"Exec={root.path('usr/bin/stowly')}")
        with open(os.path.join(session.root, "bus-services", f"{APP_ID}.service"), "w") as f:
            f.write(service)
        assert not session.bus_name_owned()

        result = session.run_stowly("toggle", timeout=harness.START_TIMEOUT + 10)
        assert result.returncode == 0 and not result.stderr, (result.returncode, result.stderr)
        pid = bus_owner_pid(session)
        # Started by the bus through the service file (the toggle itself has ended).
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            command = f.read().split(b"\0")[:-1]
        assert command == [root.path("usr/bin/stowly").encode(), b"--dbus-service"], command
        try:
            harness.wait_until(lambda: session.tray_icons(pid), harness.START_TIMEOUT,
                               "the icon in the tray")
            session.wait_for_window(PANEL)
            assert session.has_launched()

            # The panel is up once: the next toggle hides it, the one after shows it again, and
            # both reach the same Stowly.
            for expect_shown in (False, True):
                result = session.run_stowly("toggle")
                assert result.returncode == 0 and not result.stderr, result.stderr
                if expect_shown:
                    session.wait_for_window(PANEL)
                else:
                    session.wait_for_no_window(PANEL)
            assert bus_owner_pid(session) == pid
        finally:
            os.kill(pid, signal.SIGTERM)
            harness.wait_until(lambda: not os.path.exists(f"/proc/{pid}")
                               or process_state(pid) == "Z", harness.WAIT_TIMEOUT,
                               "the activated Stowly to end")
        assert session.read_spaces() is not None, "the activated Stowly ended without saving"


def bus_owner_pid(session):
    result = session.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                          "/org/freedesktop/DBus",
                          "org.freedesktop.DBus.GetConnectionUnixProcessID",
                          f"string:{APP_ID}"])
    return int(re.search(r"uint32 (\d+)", result.stdout).group(1))


def proc_stat(pid):
    with open(f"/proc/{pid}/stat") as f:
        # The command name may hold spaces; what follows its closing parenthesis does not.
        return f.read().rsplit(")", 1)[1].split()


def process_state(pid):
    try:
        return proc_stat(pid)[0]
    except FileNotFoundError:
        return "gone"


CHECKS = {f.__name__: f for f in (build, contents, desktop_metadata, lintian, dependencies,
                                  hardening, activation)}


def main():
    if len(sys.argv) < 3 or sys.argv[2] not in CHECKS:
        print(f"usage: {sys.argv[0]} <work folder> {{{'|'.join(CHECKS)}}} [...]",
              file=sys.stderr)
        return 2
    try:
        CHECKS[sys.argv[2]](sys.argv[1], *sys.argv[3:])
    except AssertionError as error:
        print(f"FAIL {sys.argv[2]}: {error}", flush=True)
        return 1
    print(f"PASS {sys.argv[2]}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
