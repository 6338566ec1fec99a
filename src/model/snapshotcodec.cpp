#include "model/snapshotcodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Thrown only inside decode() to abandon a file that is unreadable as a whole.
struct Unreadable {};

bool isUuidText(QStringView text)
{
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') ||
                     (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

// A key that is missing or null (for keys with a default).
bool absent(const QJsonValue &v)
{
    return v.isUndefined() || v.isNull();
}

QUuid requiredUuid(const QJsonValue &v)
{
    if (!v.isString() || !isUuidText(v.toString()))
        throw Unreadable{};
    return QUuid::fromString(v.toString());
}

QUuid optionalUuid(const QJsonValue &v)
{
    return absent(v) ? QUuid::createUuid() : requiredUuid(v);
}

QString requiredString(const QJsonValue &v)
{
    if (!v.isString())
        throw Unreadable{};
    return v.toString();
}

bool requiredBool(const QJsonValue &v)
{
    if (!v.isBool())
        throw Unreadable{};
    return v.toBool();
}

QJsonArray optionalArray(const QJsonValue &v)
{
    if (absent(v))
        return {};
    if (!v.isArray())
        throw Unreadable{};
    return v.toArray();
}

QJsonObject requiredObject(const QJsonValue &v)
{
    if (!v.isObject())
        throw Unreadable{};
    return v.toObject();
}

qint64 requiredInteger(const QJsonValue &v)
{
    if (!v.isDouble())
        throw Unreadable{};
    const double d = v.toDouble();
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        throw Unreadable{};
    return static_cast<qint64>(d);
}

Todo decodeTodo(const QJsonValue &value)
{
    const QJsonObject o = requiredObject(value);
    Todo todo;
    todo.id = requiredUuid(o.value(QLatin1StringView("id")));
    todo.text = requiredString(o.value(QLatin1StringView("text")));
    todo.done = requiredBool(o.value(QLatin1StringView("done")));
    return todo;
}

Resource decodeResource(const QJsonValue &value)
{
    const QJsonObject o = requiredObject(value);
    Resource r;
    r.id = optionalUuid(o.value(QLatin1StringView("id")));
    const QString kind = requiredString(o.value(QLatin1StringView("kind")));
    if (kind == QLatin1StringView("file"))
        r.kind = ResourceKind::file;
    else if (kind == QLatin1StringView("link"))
        r.kind = ResourceKind::link;
    else
        throw Unreadable{};
    r.name = requiredString(o.value(QLatin1StringView("name")));
    r.value = requiredString(o.value(QLatin1StringView("value")));
    const QJsonValue tagged = o.value(QLatin1StringView("fromFinderTag"));
    r.fromFinderTag = absent(tagged) ? false : requiredBool(tagged);
    return r;
}

Space decodeSpace(const QJsonValue &value)
{
    const QJsonObject o = requiredObject(value);
    Space s;
    s.id = optionalUuid(o.value(QLatin1StringView("id")));
    s.name = requiredString(o.value(QLatin1StringView("name")));
    const QJsonValue tag = o.value(QLatin1StringView("finderTag"));
    s.finderTag = absent(tag) ? s.name : requiredString(tag);

    const QJsonArray resources = optionalArray(o.value(QLatin1StringView("resources")));
    s.resources.reserve(resources.size());
    for (const QJsonValue &r : resources)
        s.resources.append(decodeResource(r));

    const QJsonArray todos = optionalArray(o.value(QLatin1StringView("todos")));
    s.todos.reserve(todos.size());
    for (const QJsonValue &t : todos)
        s.todos.append(decodeTodo(t));

    const QJsonValue note = o.value(QLatin1StringView("note"));
    s.note = absent(note) ? QString() : requiredString(note);

    const QJsonValue color = o.value(QLatin1StringView("color"));
    if (!absent(color)) {
        const auto c = SpaceColors::fromName(requiredString(color));
        if (!c)
            throw Unreadable{};
        s.color = *c;
    }

    const QJsonValue opacity = o.value(QLatin1StringView("appearanceOpacity"));
    if (!absent(opacity)) {
        if (!opacity.isDouble())
            throw Unreadable{};
        s.appearanceOpacity = opacity.toDouble();
    }
    s.appearanceOpacity = std::clamp(s.appearanceOpacity, 0.0, 1.0);
    return s;
}

// --- writing ---------------------------------------------------------------------------------

void appendString(QByteArray &out, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    qsizetype plainStart = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(utf8.constData() + plainStart, i - plainStart);
        plainStart = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xf];
        }
    }
    out.append(utf8.constData() + plainStart, utf8.size() - plainStart);
    out += '"';
}

void indent(QByteArray &out, int level)
{
    out.append(level * 2, ' ');
}

void appendKey(QByteArray &out, int level, const char *key)
{
    indent(out, level);
    out += '"';
    out += key;
    out += "\" : ";
}

void appendUuid(QByteArray &out, const QUuid &id)
{
    out += '"';
    out += SnapshotCodec::uuidText(id);
    out += '"';
}

void appendResource(QByteArray &out, int level, const Resource &r)
{
    indent(out, level);
    out += "{\n";
    appendKey(out, level + 1, "fromFinderTag");
    out += r.fromFinderTag ? "true,\n" : "false,\n";
    appendKey(out, level + 1, "id");
    appendUuid(out, r.id);
    out += ",\n";
    appendKey(out, level + 1, "kind");
    out += r.kind == ResourceKind::file ? "\"file\",\n" : "\"link\",\n";
    appendKey(out, level + 1, "name");
    appendString(out, r.name);
    out += ",\n";
    appendKey(out, level + 1, "value");
    appendString(out, r.value);
    out += '\n';
    indent(out, level);
    out += '}';
}

void appendTodo(QByteArray &out, int level, const Todo &t)
{
    indent(out, level);
    out += "{\n";
    appendKey(out, level + 1, "done");
    out += t.done ? "true,\n" : "false,\n";
    appendKey(out, level + 1, "id");
    appendUuid(out, t.id);
    out += ",\n";
    appendKey(out, level + 1, "text");
    appendString(out, t.text);
    out += '\n';
    indent(out, level);
    out += '}';
}

template <typename T, typename Append>
void appendArray(QByteArray &out, int level, const QList<T> &items, Append append)
{
    if (items.isEmpty()) {
        out += "[]";
        return;
    }
    out += "[\n";
    for (qsizetype i = 0; i < items.size(); ++i) {
        append(out, level + 1, items[i]);
        out += i + 1 < items.size() ? ",\n" : "\n";
    }
    indent(out, level);
    out += ']';
}

void appendSpace(QByteArray &out, int level, const Space &s)
{
    indent(out, level);
    out += "{\n";
    appendKey(out, level + 1, "appearanceOpacity");
    out += QByteArray::number(s.appearanceOpacity, 'g', QLocale::FloatingPointShortest);
    out += ",\n";
    appendKey(out, level + 1, "color");
    appendString(out, SpaceColors::name(s.color));
    out += ",\n";
    appendKey(out, level + 1, "finderTag");
    appendString(out, s.finderTag);
    out += ",\n";
    appendKey(out, level + 1, "id");
    appendUuid(out, s.id);
    out += ",\n";
    appendKey(out, level + 1, "name");
    appendString(out, s.name);
    out += ",\n";
    appendKey(out, level + 1, "note");
    appendString(out, s.note);
    out += ",\n";
    appendKey(out, level + 1, "resources");
    appendArray(out, level + 1, s.resources, appendResource);
    out += ",\n";
    appendKey(out, level + 1, "todos");
    appendArray(out, level + 1, s.todos, appendTodo);
    out += '\n';
    indent(out, level);
    out += '}';
}

} // namespace

namespace SnapshotCodec {

std::optional<Snapshot> decode(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    try {
        Snapshot snapshot;
        const QJsonValue spaces = root.value(QLatin1StringView("spaces"));
        if (!spaces.isArray())
            throw Unreadable{};
        const QJsonArray list = spaces.toArray();
        snapshot.spaces.reserve(list.size());
        for (const QJsonValue &s : list)
            snapshot.spaces.append(decodeSpace(s));
        snapshot.activeIndex = requiredInteger(root.value(QLatin1StringView("activeIndex")));
        return snapshot;
    } catch (const Unreadable &) {
        return std::nullopt;
    }
}

QByteArray encode(const Snapshot &snapshot)
{
    QByteArray out;
    qsizetype estimate = 64;
    for (const Space &s : snapshot.spaces)
        estimate += 400 + s.resources.size() * 260 + s.todos.size() * 120;
    out.reserve(estimate);

    out += "{\n";
    appendKey(out, 1, "activeIndex");
    out += QByteArray::number(snapshot.activeIndex);
    out += ",\n";
    appendKey(out, 1, "spaces");
    appendArray(out, 1, snapshot.spaces, appendSpace);
    out += "\n}\n";
    return out;
}

QByteArray uuidText(const QUuid &id)
{
    return id.toByteArray(QUuid::WithoutBraces).toUpper();
}

} // namespace SnapshotCodec
