#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Debian package, checked for real.

Run as `test_package.py <work folder> <check> [...]`. `build` packs the normal build with CPack
into the work folder; every other check reads the one package found there. Nothing is installed
on the machine: the package is looked into with dpkg-deb, unpacked with dpkg -x into a temporary
root, apt only simulates its installation here, and `minimal_root` installs it for real in a
minimal root of the same Debian release made with mmdebstrap.
"""

import glob
import hashlib
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zlib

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
# The SVG plugins that draw the tray and window icons: a package of their own from Debian 13 on.
SVG_PLUGIN_PACKAGE = "qt6-svg-plugins"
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
    missing = [p for p in QML_MODULE_PACKAGES + LINKED_PACKAGES + [SVG_PLUGIN_PACKAGE]
               if p not in depends]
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
        images = list(component.iter("image"))
        pictures = read_picture_names()
        assert images, "no screenshots"
        shots = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging",
                             "screenshots")
        for image in images:
            url = image.text
            assert url.startswith("https://"), url
            name = os.path.basename(url)
            assert name in pictures, f"{url} is none of the panel pictures"
            # Kept in the repository, at the size the metainfo states.
            with open(os.path.join(shots, name), "rb") as f:
                header = f.read(24)
            assert struct.unpack(">II", header[16:24]) == \
                (int(image.get("width")), int(image.get("height"))), (name, image.attrib)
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
        # Drawn for its size: the card's two lines stay apart, a white row between them.
        pixels = png_rows(root.path(f"usr/share/icons/hicolor/16x16/apps/{APP_ID}.png"))
        column = [pixels[y][5] for y in (8, 9, 10)]
        assert [sum(rgb) < 500 for rgb in column] == [True, False, True], column

        # The manual page renders cleanly and covers everything --help offers.
        page = root.path("usr/share/man/man1/stowly.1.gz")
        result = run(["man", "--warnings", "-l", page], check=False,
                     env={**os.environ, "MANWIDTH": "80", "MAN_KEEP_FORMATTING": "0"})
        assert result.returncode == 0 and not result.stderr.strip(), result.stderr
        text = re.sub(r".\x08", "", result.stdout)
        usage = run([root.path("usr/bin/stowly"), "--help"]).stdout
        offered = re.findall(r"^  (-\w, --[\w-]+|--[\w-]+|[a-z]+)\s", usage, re.M)
        assert offered, usage
        for entry in offered:
            for word in entry.split(", "):
                assert re.search(rf"(^|\s){re.escape(word)}\b", text), f"{word} not in the page"
        for name in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "DISPLAY",
                     "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "stowly.json",
                     "Stowly.conf", "--dbus-service"):
            assert name in text, f"{name} not in the page"


def png_rows(path):
    """The pixels of an 8-bit RGB or RGBA PNG (not interlaced), as rows of (r, g, b)."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), (depth, colour)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    step = 4 if colour == 6 else 3
    raw, stride, rows, previous = zlib.decompress(idat), width * step, [], bytearray(width * step)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):
            left = line[x - step] if x >= step else 0
            up, corner = previous[x], previous[x - step] if x >= step else 0
            guess = left + up - corner
            paeth = min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
                        (abs(guess - corner), 2, corner))[2]
            line[x] = (line[x] + (0, left, up, (left + up) // 2, paeth)[kind]) & 0xFF
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, step)])
        previous = line
    return rows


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


# --- in a minimal root --------------------------------------------------------------------------

SKIPPED = 77
# Raise when the way the cached root is made changes.
ROOT_RECIPE = 1
# What the start in the root needs beside the package: an X server, xwininfo, a session bus.
ROOT_TOOLS = ["xvfb", "x11-utils", "dbus-daemon"]


def archive():
    """The release this machine runs and the archive apt fetches it from (its main suite and
    the security suite), as apt's own configuration names them."""
    with open("/etc/os-release") as f:
        suite = re.search(r"^VERSION_CODENAME=\"?(\w+)", f.read(), re.M).group(1)
    targets = run(["apt-get", "indextargets", "--format", "$(RELEASE) $(REPO_URI)",
                   "Created-By: Packages"]).stdout.split("\n")
    repos = {}
    for line in targets:
        if line.strip():
            release, uri = line.split(None, 1)
            repos.setdefault(release, uri.strip().rstrip("/"))
    assert suite in repos, f"apt's sources name no archive for {suite}"
    sources = [f"deb {repos[suite]} {suite} main", f"deb {repos[suite]} {suite}-updates main"]
    if f"{suite}-security" in repos:
        sources.append(f"deb {repos[suite + '-security']} {suite}-security main")
    return suite, sources


def in_root(root, debs, command, check=True):
    """Runs a shell command in the root, as its root user, in mount and process namespaces of
    its own: /proc, /dev, a fresh /tmp and the package cache are mounted for it, and every
    process it leaves ends with it."""
    setup = r"""
        set -e
        root=$1 debs=$2 command=$3
        mount -t proc proc "$root/proc"
        mount --rbind /dev "$root/dev"
        mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
        mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
        mount --bind "$debs" "$root/var/cache/apt/archives"
        exec chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
            DEBIAN_FRONTEND=noninteractive sh -c "$command"
    """
    result = run(["unshare", "--mount", "--propagation", "private", "--pid", "--fork",
                  "--kill-child", "--", "sh", "-c", setup, "sh", root, debs, command],
                 check=False)
    print(result.stdout + result.stderr, end="", flush=True)
    if check and result.returncode != 0:
        raise AssertionError(f"in the root, `{command}` failed ({result.returncode})")
    return result


def prepared_root(cache, suite, sources, debs):
    """The minimal root (mmdebstrap's apt variant: the essential packages and apt, with apt's
    package lists) as a tarball in the cache, made once and reused."""
    key = hashlib.sha256(" ".join([str(ROOT_RECIPE), suite, *sources]).encode()).hexdigest()
    tarball = os.path.join(cache, f"package-root-{suite}-{key[:16]}.tar")
    if os.path.exists(tarball):
        print(f"using the cached root {os.path.basename(tarball)}")
        return tarball
    for old in glob.glob(os.path.join(cache, f"package-root-{suite}-*.tar*")):
        os.remove(old)
    print(f"making the minimal {suite} root with mmdebstrap", flush=True)
    # The downloaded packages stay in the cache: copied in before, the new ones out after.
    run(["mmdebstrap", "--mode=root", "--variant=apt", "--format=tar",
         "--skip=cleanup/apt/lists", "--skip=download/empty",
         '--setup-hook=mkdir -p "$1"/var/cache/apt/archives/',
         f"--setup-hook=sync-in {debs} /var/cache/apt/archives/",
         f"--customize-hook=sync-out /var/cache/apt/archives {debs}",
         '--customize-hook=rm -f "$1"/var/cache/apt/archives/*.deb',
         suite, tarball + ".part", *sources])
    os.rename(tarball + ".part", tarball)
    return tarball


def minimal_root(work):
    """The package installed with apt, without recommends, in a minimal root of this machine's
    Debian release from the archive apt uses here; then started there for real
    (start_in_root.sh)."""
    missing = [tool for tool in ("mmdebstrap", "unshare") if not shutil.which(tool)]
    if os.geteuid() != 0 or missing:
        print("SKIP minimal_root: needs root and mmdebstrap (scripts/install-deps ci)")
        return SKIPPED
    deb = package(work)
    cache = os.environ.get("STOWLY_CI_CACHE", "/var/cache/stowly-ci")
    suite, sources = archive()
    debs = os.path.join(cache, f"debs-{suite}")
    os.makedirs(debs, exist_ok=True)
    tarball = prepared_root(cache, suite, sources, debs)

    work_root = tempfile.mkdtemp(prefix="stowly-root-", dir="/var/tmp")
    try:
        root = os.path.join(work_root, "root")
        os.mkdir(root)
        run(["tar", "-x", "-C", root, "-f", tarball])
        shutil.copy("/etc/resolv.conf", os.path.join(root, "etc", "resolv.conf"))
        shutil.copy(deb, os.path.join(root, "root", "stowly.deb"))
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "start_in_root.sh")
        shutil.copy(script, os.path.join(root, "root", "start_in_root.sh"))
        count = "dpkg-query -W -f '${db:Status-Status}\\n' | grep -c '^installed$'"
        before = int(in_root(root, debs, count).stdout.split()[-1])

        # apt resolves every dependency from the package alone. The root's package lists may
        # have aged since it was made: refreshed once when apt cannot do it with them.
        install = "apt-get install -y -qq --no-install-recommends /root/stowly.deb"
        if in_root(root, debs, install, check=False).returncode != 0:
            in_root(root, debs, "apt-get update -qq && " + install)
        after = int(in_root(root, debs, count).stdout.split()[-1])
        print(f"apt installed {after - before} packages for stowly in the {before}-package root")

        # Everything the program and the application load is there, before anything else is.
        version = in_root(root, debs, "stowly --version").stdout.strip().splitlines()[-1]
        assert version == f"stowly {field(deb, 'Version')}", version
        libraries = in_root(root, debs, "ldd /usr/bin/stowly /usr/lib/stowly/libstowlygui.so")
        assert "not found" not in libraries.stdout, libraries.stdout

        in_root(root, debs, "apt-get install -y -qq --no-install-recommends "
                            + " ".join(ROOT_TOOLS))
        in_root(root, debs, "sh /root/start_in_root.sh")
    finally:
        run(["rm", "-rf", "--one-file-system", work_root], check=False)


CHECKS = {f.__name__: f for f in (build, contents, desktop_metadata, lintian, dependencies,
                                  hardening, activation, minimal_root)}


def main():
    if len(sys.argv) < 3 or sys.argv[2] not in CHECKS:
        print(f"usage: {sys.argv[0]} <work folder> {{{'|'.join(CHECKS)}}} [...]",
              file=sys.stderr)
        return 2
    try:
        if CHECKS[sys.argv[2]](sys.argv[1], *sys.argv[3:]) == SKIPPED:
            return SKIPPED
    except AssertionError as error:
        print(f"FAIL {sys.argv[2]}: {error}", flush=True)
        return 1
    print(f"PASS {sys.argv[2]}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
