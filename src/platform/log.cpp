// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/log.h"

#include <QDebug>

#include <syslog.h>

namespace Log {

void write(const QString &line)
{
    static const bool opened = [] {
        openlog("stowly", LOG_PID, LOG_USER);
        return true;
    }();
    Q_UNUSED(opened);
    const QByteArray utf8 = line.toUtf8();
    syslog(LOG_NOTICE, "%s", utf8.constData());
    // Through Qt's message handler, so tests can expect a line with QTest::ignoreMessage.
    qInfo().noquote() << line;
}

} // namespace Log
