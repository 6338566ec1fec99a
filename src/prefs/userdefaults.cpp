#include "prefs/userdefaults.h"

#include <QSettings>

#include <memory>

namespace {
std::unique_ptr<QSettings> settings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Stowly"), QStringLiteral("Stowly"));
}
} // namespace

namespace UserDefaults {

QVariant value(const QString &key)
{
    return settings()->value(key);
}

void setValue(const QString &key, const QVariant &value)
{
    const auto s = settings();
    s->setValue(key, value);
    s->sync();
}

bool flag(const QString &key)
{
    return value(key).toBool();
}

void setFlag(const QString &key, bool on)
{
    setValue(key, on);
}

} // namespace UserDefaults
