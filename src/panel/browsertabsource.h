// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// Hands the panel's views the URL of the front browser tab, from whatever the application
// uses to find it.
class BrowserTabSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the panel's host.")

public:
    using Lookup = std::function<std::optional<QString>()>;

    explicit BrowserTabSource(Lookup lookup, QObject *parent = nullptr)
        : QObject(parent), m_lookup(std::move(lookup))
    {
    }

    std::optional<QString> currentURL() const { return m_lookup ? m_lookup() : std::nullopt; }

private:
    Lookup m_lookup;
};
