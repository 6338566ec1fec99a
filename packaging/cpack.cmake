# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
# `make deb`: the Debian package of an installation to /usr, built with CPack from the normal
# build directory. Included from the top-level CMakeLists.txt (CPack wants that).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME stowly)
set(CPACK_PACKAGE_VENDOR "The Stowly developers")
set(CPACK_PACKAGE_CONTACT "The Stowly developers <developers@stowly.io>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL https://stowly.io)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The install scripts see the real prefix (/usr), so files that name installed paths (the D-Bus
# service file) name those and not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "keeps the files and links of a piece of work together
Stowly groups files, folders, web and mail links into named Spaces, each
mirrored by a file tag (user.xdg.tags) of the same name, so files tagged in
a file manager appear in the Space and files added to it receive the tag.
.
It lives in the system tray; Alt+Space calls up a small floating panel to
search the Space on show and open, copy or reveal what it holds from the
keyboard.")
# The libraries the program links come from dpkg-shlibdeps; the QML modules and the SVG plugins
# (the tray and window icons) it loads at run time do not show in the binary, so they are named
# here (the run section of scripts/install-deps). The plugins are part of libqt6svg6 before
# Debian 13.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, \
qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtqml-workerscript, \
qml6-module-qtquick-shapes, qt6-svg-plugins | libqt6svg6 (<< 6.5~), xdg-utils")
# Wayland sessions run Stowly natively with Qt's Wayland platform; without it, through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, dbus-user-session | dbus-x11")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-shell-extension-appindicator")
include(CPack)
