// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/snapshotcodec.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

// The spaces file is read straight into the records, in one pass over the bytes, without building
// a JSON tree first: large files load several times faster that way. The reader is strict JSON
// (RFC 8259): whatever is not valid JSON is unreadable, as is any breach of the reading rules.

namespace {

// Thrown only inside decode() to abandon a file that is unreadable as a whole.
struct Unreadable {};

// Ends the whole read at once, from any depth of nested calls. `[[noreturn]]` lets callers such as
// `boolean()` and the `default` branch in `text()` end on it without returning a value.
[[noreturn]] void unreadable()
{
    throw Unreadable{};
}

// Deeper nesting than this only occurs in unknown values; refusing it keeps the stack bounded.
constexpr int kMaxDepth = 512;

// Stands in at three places: when a space has no `appearanceOpacity` key, when the key holds null,
// and when `writeSpace()` is handed a NaN.
constexpr double kDefaultOpacity = 0.55;

// Byte classes for the hot loops: hex digit values (or -1), and the bytes that end a plain run
// inside a string (quote, backslash, control characters).
constexpr auto kHex = [] {
    std::array<signed char, 256> table{};
    // The -1 must go in before the digits are set: it is what marks the remaining bytes, and
    // `uuidFromText()` and `hex4()` detect bad input by its sign.
    table.fill(-1);
    for (int c = '0'; c <= '9'; ++c)
        table[c] = static_cast<signed char>(c - '0');
    // Both cases are filled from one loop: for 'c', entries 'c' and 'C' both become 2 + 10 = 12.
    for (int c = 'a'; c <= 'f'; ++c) {
        table[c] = static_cast<signed char>(c - 'a' + 10);
        table[c - 'a' + 'A'] = static_cast<signed char>(c - 'a' + 10);
    }
    return table;
}();

constexpr auto kStringStop = [] {
    // Bytes from 0x80 up stay false, so multi-byte UTF-8 runs through the fast loop of
    // `stringToken()` and is checked later, when the token is decoded.
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[c] = true;
    table['"'] = true;
    table['\\'] = true;
    return table;
}();

int hexValue(char c)
{
    // The cast matters where `char` is signed: a byte such as 0xE9 would otherwise be a negative
    // index into the table.
    return kHex[static_cast<uchar>(c)];
}

// The 8-4-4-4-12 text form, either case; anything else is none.
std::optional<QUuid> uuidFromText(std::string_view text)
{
    // Where each of the sixteen bytes starts in the text.
    static constexpr int kOffsets[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
    // The length test comes first and short-circuits, so the dash tests and the fixed offsets
    // below cannot read past the end of the text.
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' ||
        text[23] != '-')
        return std::nullopt;
    uchar bytes[16];
    // Gathers the sign of every digit so that one test after the loop is enough: valid digits are
    // 0 to 15 and keep it non-negative, a single -1 makes it negative for good. Bytes built from a
    // bad digit are thrown away with it.
    int bad = 0;
    for (int i = 0; i < 16; ++i) {
        const int hi = hexValue(text[kOffsets[i]]);
        const int lo = hexValue(text[kOffsets[i] + 1]);
        bad |= hi | lo;
        // The text "A7" gives 10 << 4 | 7 = 167.
        bytes[i] = static_cast<uchar>(hi << 4 | lo);
    }
    if (bad < 0)
        return std::nullopt;
    // The first field takes the first four bytes with the most significant first, the next two
    // fields take two each. `Writer::writeUuid()` splits them in the same order, so an id survives
    // reading and writing; change both together.
    return QUuid(uint(bytes[0]) << 24 | uint(bytes[1]) << 16 | uint(bytes[2]) << 8 | bytes[3],
                 ushort(bytes[4] << 8 | bytes[5]), ushort(bytes[6] << 8 | bytes[7]), bytes[8],
                 bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
}

// Length of the well-formed UTF-8 sequence at `p` (RFC 3629: no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0.
int utf8SequenceLength(const uchar *p, const uchar *end)
{
    // Needs `p < end`: the first byte is read unconditionally, the following ones only through
    // `cont`, which checks the end.
    const uchar c = p[0];
    auto cont = [&](int i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
    if (c < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII characters.
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        // The second byte narrows the range: after 0xE0, less than 0xA0 would be overlong; after
        // 0xED, more than 0x9F would be a surrogate. So ED A0 80, which would be U+D800, gives 0,
        // while E2 82 AC gives 3.
        if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F))
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        // After 0xF0, a second byte below 0x90 would be overlong; after 0xF4, one above 0x8F would
        // pass U+10FFFF.
        if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

// Refuses the file at the first malformed sequence. It runs ahead of the decoder in `plainText()`,
// which would put replacement characters in place of bad bytes instead of failing.
void validateUtf8(const char *begin, const char *end)
{
    auto p = reinterpret_cast<const uchar *>(begin);
    const auto e = reinterpret_cast<const uchar *>(end);
    while (p < e) {
        const int length = utf8SequenceLength(p, e);
        if (length == 0)
            unreadable();
        p += length;
    }
}

enum class Key {
    unknown,
    activeIndex,
    spaces,
    id,
    name,
    finderTag,
    resources,
    todos,
    note,
    color,
    appearanceOpacity,
    kind,
    value,
    fromFinderTag,
    text,
    done,
};

// The match is exact and case-sensitive: "Name" is `unknown`, and its value is skipped rather than
// refused. A new key needs an entry here, an enumerator, and a case in the record that reads it.
Key keyFor(std::string_view name)
{
    // Looked up for every key of the file: compare only names of the same length.
    static constexpr std::pair<std::string_view, Key> keys[] = {
        {"activeIndex", Key::activeIndex},
        {"spaces", Key::spaces},
        {"id", Key::id},
        {"name", Key::name},
        {"finderTag", Key::finderTag},
        {"resources", Key::resources},
        {"todos", Key::todos},
        {"note", Key::note},
        {"color", Key::color},
        {"appearanceOpacity", Key::appearanceOpacity},
        {"kind", Key::kind},
        {"value", Key::value},
        {"fromFinderTag", Key::fromFinderTag},
        {"text", Key::text},
        {"done", Key::done},
    };
    for (const auto &[text, key] : keys) {
        if (text.size() == name.size() && std::memcmp(text.data(), name.data(), name.size()) == 0)
            return key;
    }
    return Key::unknown;
}

// A recursive-descent reader with a single cursor, `m_p`, that moves forward over bytes it does
// not own; the buffer must outlive it. Each read method takes exactly one value and leaves the
// cursor just behind it. Use an instance for one read: after a throw the cursor and `m_depth` stay
// where they were.
class Reader {
public:
    Reader(const char *begin, const char *end) : m_p(begin), m_end(end)
    {
        // A byte-order mark is not JSON, but editors add one and it hides nothing.
        if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0)
            m_p += 3;
    }

    Snapshot snapshot()
    {
        // Optionals tell a missing key from one that was read: an empty `spaces` array is
        // accepted, an absent one is not. The keys may come in either order.
        std::optional<QList<Space>> spaces;
        std::optional<qint64> activeIndex;
        object([&](Key key) {
            switch (key) {
            case Key::spaces:
                spaces = list<Space>([this] { return space(); });
                return true;
            case Key::activeIndex:
                activeIndex = integer();
                return true;
            default:
                return false;
            }
        });
        // Only white space may follow the top-level object; a second value or stray bytes make the
        // file unreadable.
        skipWhiteSpace();
        if (m_p != m_end || !spaces || !activeIndex)
            unreadable();
        return Snapshot{std::move(*spaces), *activeIndex};
    }

private:
    // A string as it stands in the input: `begin` and `end` point into the buffer, without the
    // quotes. `escaped` says that a backslash occurs, `ascii` that no byte has its high bit set;
    // together they pick the cheapest way to decode it.
    struct Token {
        const char *begin;
        const char *end;
        bool escaped;
        bool ascii;
    };

    // These four characters are all that JSON counts as white space, so a form feed or a no-break
    // space between values is refused by whoever reads next.
    void skipWhiteSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    // Skips white space and shows the next byte without taking it. The end of the input is refused
    // here, so callers may dereference or advance `m_p` once right after it.
    char peek()
    {
        skipWhiteSpace();
        if (m_p == m_end)
            unreadable();
        return *m_p;
    }

    void expect(char c)
    {
        if (peek() != c)
            unreadable();
        ++m_p;
    }

    // Moves the cursor only on a match. It does not look at what follows the word: in `truex` the
    // `x` is left over, and the caller refuses it when it expects a comma or a closing bracket.
    bool literal(std::string_view word)
    {
        if (static_cast<size_t>(m_end - m_p) < word.size() ||
            std::memcmp(m_p, word.data(), word.size()) != 0)
            return false;
        m_p += word.size();
        return true;
    }

    // A JSON null is taken; keys with a default then keep it.
    bool null()
    {
        // Anything but an `n` is left untouched for the caller to read as the real value. That is
        // why callers test `null()` first and call the typed reader second.
        if (peek() != 'n')
            return false;
        if (!literal("null"))
            unreadable();
        return true;
    }

    void enter()
    {
        // Counts objects and arrays alike, and each caller lowers `m_depth` again on its way out.
        // A resource already sits at depth 5 (file object, spaces array, space, resources array,
        // resource), which leaves 507 levels for an unknown value inside it.
        if (++m_depth > kMaxDepth)
            unreadable();
    }

    // Calls `member(key)` with the reader on each value; `member` returns false for a key it
    // does not take, whose value is then skipped.
    template <typename Member> void object(Member &&member)
    {
        // The contract with `member`: on true it has taken exactly one value, on false it has not
        // moved the cursor. Breaking either leaves the loop out of step with the input. A repeated
        // key calls `member` again, so in the records here the last value wins.
        expect('{');
        enter();
        if (peek() == '}') {
            ++m_p;
            --m_depth;
            return;
        }
        for (;;) {
            // After a comma this insists on another string, so a trailing comma as in `{"id":1,}`
            // is refused. Only the check above the loop lets an object be empty.
            const Key key = this->key();
            expect(':');
            if (!member(key))
                skipValue();
            const char next = peek();
            ++m_p;
            if (next == '}')
                break;
            if (next != ',')
                unreadable();
        }
        --m_depth;
    }

    // `item` must take exactly one array element and return it. As in `object()`, emptiness is
    // checked once up front, so `[x,]` fails when `item` meets the closing bracket.
    template <typename T, typename Item> QList<T> list(Item &&item)
    {
        if (peek() != '[')
            unreadable();
        ++m_p;
        enter();
        QList<T> items;
        if (peek() == ']') {
            ++m_p;
            --m_depth;
            return items;
        }
        for (;;) {
            items.append(item());
            const char next = peek();
            ++m_p;
            if (next == ']')
                break;
            if (next != ',')
                unreadable();
        }
        // Read records are kept for the whole run: no room left to grow.
        items.squeeze();
        --m_depth;
        return items;
    }

    // The raw bytes between the quotes; escapes are checked when the text is decoded.
    Token stringToken()
    {
        if (peek() != '"')
            unreadable();
        const char *begin = ++m_p;
        bool escaped = false;
        // Collects the bits of the bytes in the string. UTF-8 beyond ASCII has bit 7 set in every
        // byte, so one comparison with 0x80 at the end tells whether the text is pure ASCII.
        uchar high = 0;
        for (;;) {
            while (m_p < m_end && !kStringStop[static_cast<uchar>(*m_p)])
                high |= static_cast<uchar>(*m_p++);
            if (m_p == m_end)
                unreadable();
            const auto c = static_cast<uchar>(*m_p);
            if (c == '"')
                break;
            if (c < 0x20)
                unreadable();
            // A backslash: the escaped byte is checked when the text is decoded.
            escaped = true;
            if (++m_p == m_end)
                unreadable();
            // The byte behind the backslash is stepped over blindly, so `\"` does not end the
            // string and `\\` does not escape what follows. `text()` relies on this: each
            // backslash in a token has a byte after it.
            high |= static_cast<uchar>(*m_p++);
        }
        // The post-increment makes the closing quote the token's exclusive end and moves the
        // cursor past it.
        return Token{begin, m_p++, escaped, high < 0x80};
    }

    static bool isAscii(const char *begin, const char *end)
    {
        for (const char *p = begin; p < end; ++p) {
            if (static_cast<uchar>(*p) >= 0x80)
                return false;
        }
        return true;
    }

    // Decodes a stretch without escapes. The result is a copy that does not refer to the input, so
    // it may outlive the buffer. Pass `ascii` as true only if it is: the Latin-1 path would turn
    // each byte of a longer sequence into its own character.
    static QString plainText(const char *begin, const char *end, bool ascii)
    {
        if (ascii)
            return QString::fromLatin1(begin, end - begin);
        validateUtf8(begin, end);
        // QString::fromUtf8 would drop a U+FEFF at the start of the run: it is part of the text.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                         QStringDecoder::Flag::ConvertInitialBom);
        // The decoder allocates a unit per byte; text outside ASCII needs fewer.
        QString text = decoder(QByteArrayView(begin, end - begin));
        text.squeeze();
        return text;
    }

    static char16_t hex4(const char *p, const char *end)
    {
        if (end - p < 4)
            unreadable();
        int value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexValue(p[i]);
            if (digit < 0)
                unreadable();
            value = value << 4 | digit;
        }
        return static_cast<char16_t>(value);
    }

    // Turns a token into text, and is also the one place where escapes are checked; a token that
    // is never passed here has unverified escapes.
    static QString text(const Token &token)
    {
        if (!token.escaped)
            return plainText(token.begin, token.end, token.ascii);
        QString out;
        // An upper bound: each escape and each UTF-8 sequence takes at least as many bytes as it
        // yields UTF-16 units. The excess is released by `squeeze()` at the end.
        out.reserve(token.end - token.begin);
        const char *p = token.begin;
        while (p < token.end) {
            const char *run = p;
            while (p < token.end && *p != '\\')
                ++p;
            // The run is tested on its own because `token.ascii` speaks for the whole string.
            // Cutting at a backslash cannot split a valid UTF-8 sequence, whose later bytes are
            // all 0x80 or above.
            if (p > run)
                out += plainText(run, p, isAscii(run, p));
            if (p == token.end)
                break;
            const char escape = p[1];
            p += 2;
            switch (escape) {
            case '"':
                out += u'"';
                break;
            case '\\':
                out += u'\\';
                break;
            case '/':
                out += u'/';
                break;
            case 'b':
                out += u'\b';
                break;
            case 'f':
                out += u'\f';
                break;
            case 'n':
                out += u'\n';
                break;
            case 'r':
                out += u'\r';
                break;
            case 't':
                out += u'\t';
                break;
            case 'u': {
                const char16_t unit = hex4(p, token.end);
                p += 4;
                if (QChar::isHighSurrogate(unit) && token.end - p >= 6 && p[0] == '\\' &&
                    p[1] == 'u') {
                    const char16_t low = hex4(p + 2, token.end);
                    if (QChar::isLowSurrogate(low)) {
                        out += QChar(unit);
                        out += QChar(low);
                        p += 6;
                        break;
                    }
                }
                // A lone surrogate cannot be written back as UTF-8.
                out += QChar::isSurrogate(unit) ? QChar(QChar::ReplacementCharacter) : QChar(unit);
                break;
            }
            default:
                unreadable();
            }
        }
        out.squeeze();
        return out;
    }

    Key key()
    {
        const Token token = stringToken();
        if (!token.escaped) {
            if (!token.ascii)
                validateUtf8(token.begin, token.end);
            return keyFor(std::string_view(token.begin, token.end - token.begin));
        }
        const QByteArray decoded = text(token).toUtf8();
        return keyFor(std::string_view(decoded.constData(), decoded.size()));
    }

    QString string() { return text(stringToken()); }

    bool boolean()
    {
        const char c = peek();
        if (c == 't' && literal("true"))
            return true;
        if (c == 'f' && literal("false"))
            return false;
        unreadable();
    }

    QUuid uuid()
    {
        const Token token = stringToken();
        std::optional<QUuid> id;
        if (token.escaped) {
            const QByteArray decoded = text(token).toLatin1();
            id = uuidFromText(std::string_view(decoded.constData(), decoded.size()));
        } else {
            // No UTF-8 check is needed on the raw bytes: anything outside the hex digits and
            // dashes makes `uuidFromText()` fail.
            id = uuidFromText(std::string_view(token.begin, token.end - token.begin));
        }
        if (!id)
            unreadable();
        return *id;
    }

    // The extent of a number and its shape. `integral` means written without fraction or exponent,
    // not that the value is whole: 7.0 has it false.
    struct NumberToken {
        const char *begin;
        const char *end;
        bool integral;
        bool negativeExponent;
    };

    // Checks the JSON grammar only and leaves conversion to the callers. It is needed because
    // `std::from_chars` is more lenient, taking for instance leading zeros.
    NumberToken numberToken()
    {
        skipWhiteSpace();
        const char *begin = m_p;
        auto digits = [&] {
            const char *start = m_p;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
            if (m_p == start)
                unreadable();
        };
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        // A leading zero stands alone. Of `01` only the `0` is taken, and the caller then refuses
        // the `1` where it expects a comma or a bracket.
        if (m_p < m_end && *m_p == '0')
            ++m_p;
        else
            digits();
        bool integral = true;
        bool negativeExponent = false;
        if (m_p < m_end && *m_p == '.') {
            ++m_p;
            digits();
            integral = false;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                negativeExponent = *m_p++ == '-';
            digits();
            integral = false;
        }
        return NumberToken{begin, m_p, integral, negativeExponent};
    }

    // Uses `std::from_chars`, which ignores the locale: a decimal point is read the same on
    // systems that write a comma.
    double number()
    {
        const char c = peek();
        if (c != '-' && (c < '0' || c > '9'))
            unreadable();
        const NumberToken token = numberToken();
        double value = 0;
        const auto [end, error] = std::from_chars(token.begin, token.end, value);
        if (error == std::errc::result_out_of_range) {
            // Too small to hold is zero, too large is infinite, as any JSON reader has it.
            const bool negative = *token.begin == '-';
            if (token.negativeExponent)
                return negative ? -0.0 : 0.0;
            return negative ? -std::numeric_limits<double>::infinity()
                            : std::numeric_limits<double>::infinity();
        }
        if (error != std::errc() || end != token.end)
            unreadable();
        return value;
    }

    qint64 integer()
    {
        const char c = peek();
        if (c != '-' && (c < '0' || c > '9'))
            unreadable();
        const char *start = m_p;
        const NumberToken token = numberToken();
        // Plain integers skip `double`, which cannot hold every whole number above 2^53. A value
        // outside 64 bits, such as 9223372036854775808, is an error here, not rounded or wrapped.
        if (token.integral) {
            qint64 value = 0;
            const auto [end, error] = std::from_chars(token.begin, token.end, value);
            if (error != std::errc() || end != token.end)
                unreadable();
            return value;
        }
        // 7.0 or 1e2 still name a whole number.
        m_p = start;
        const double d = number();
        // The upper bound is exclusive because 2^63 is an exact `double` but one more than a
        // `qint64` can hold. Without the range test the cast would be undefined for 1e19 or
        // infinity. 7.5 fails on the `trunc` comparison.
        if (std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            unreadable();
        return static_cast<qint64>(d);
    }

    // Walks over a value nobody asked for under the same strict grammar, so an error inside an
    // unknown key still makes the file unreadable. Nested values recurse through here and
    // `object()`, bounded by `enter()`.
    void skipValue()
    {
        switch (peek()) {
        case '{':
            object([](Key) { return false; });
            return;
        // The same loop as in `list()`, but with no items to collect.
        case '[':
            ++m_p;
            enter();
            if (peek() == ']') {
                ++m_p;
            } else {
                for (;;) {
                    skipValue();
                    const char next = peek();
                    ++m_p;
                    if (next == ']')
                        break;
                    if (next != ',')
                        unreadable();
                }
            }
            --m_depth;
            return;
        case '"':
            // Decoded only to check it.
            text(stringToken());
            return;
        case 't':
        case 'f':
            boolean();
            return;
        case 'n':
            null();
            return;
        default:
            number();
        }
    }

    // All three keys are required, and unlike in a resource or a space a null `id` is refused:
    // `uuid()` expects a string.
    Todo todo()
    {
        std::optional<QUuid> id;
        std::optional<QString> text;
        std::optional<bool> done;
        object([&](Key key) {
            switch (key) {
            case Key::id:
                id = uuid();
                return true;
            case Key::text:
                text = string();
                return true;
            case Key::done:
                done = boolean();
                return true;
            default:
                return false;
            }
        });
        if (!id || !text || !done)
            unreadable();
        return Todo{.id = *id, .text = std::move(*text), .done = *done};
    }

    Resource resource()
    {
        std::optional<QUuid> id;
        std::optional<ResourceKind> kind;
        std::optional<QString> name;
        std::optional<QString> value;
        bool fromFinderTag = false;
        object([&](Key key) {
            switch (key) {
            case Key::id:
                // A null counts as no id, just like a missing key; a new one is made below. Any
                // other value that is not a UUID string makes the file unreadable.
                id = null() ? std::nullopt : std::optional(uuid());
                return true;
            case Key::kind: {
                const Token token = stringToken();
                const std::string_view raw(token.begin, token.end - token.begin);
                if (token.escaped || (raw != "file" && raw != "link")) {
                    const QString decoded = text(token);
                    if (decoded == QLatin1StringView("file"))
                        kind = ResourceKind::file;
                    else if (decoded == QLatin1StringView("link"))
                        kind = ResourceKind::link;
                    else
                        unreadable();
                } else {
                    kind = raw == "file" ? ResourceKind::file : ResourceKind::link;
                }
                return true;
            }
            case Key::name:
                name = string();
                return true;
            case Key::value:
                value = string();
                return true;
            case Key::fromFinderTag:
                fromFinderTag = null() ? false : boolean();
                return true;
            default:
                return false;
            }
        });
        if (!kind || !name || !value)
            unreadable();
        // Once set it stays set for the rest of the file, so a single record without an id is
        // enough for the caller of `decode()` to hear of it.
        m_inventedIds = m_inventedIds || !id;
        return Resource{.id = id ? *id : QUuid::createUuid(),
                        .kind = *kind,
                        .name = std::move(*name),
                        .value = std::move(*value),
                        .fromFinderTag = fromFinderTag};
    }

    // Only `name` is required. The other keys start from the defaults below, and a null puts the
    // default back, even after an earlier value for the same key.
    Space space()
    {
        std::optional<QUuid> id;
        std::optional<QString> name;
        std::optional<QString> finderTag;
        QList<Resource> resources;
        QList<Todo> todos;
        QString note;
        SpaceColor color = SpaceColor::graphite;
        double opacity = kDefaultOpacity;
        object([&](Key key) {
            switch (key) {
            case Key::id:
                id = null() ? std::nullopt : std::optional(uuid());
                return true;
            case Key::name:
                name = string();
                return true;
            case Key::finderTag:
                finderTag = null() ? std::nullopt : std::optional(string());
                return true;
            case Key::resources:
                resources =
                    null() ? QList<Resource>() : list<Resource>([this] { return resource(); });
                return true;
            case Key::todos:
                todos = null() ? QList<Todo>() : list<Todo>([this] { return todo(); });
                return true;
            case Key::note:
                note = null() ? QString() : string();
                return true;
            case Key::color:
                if (null()) {
                    color = SpaceColor::graphite;
                } else if (const auto c = SpaceColors::fromName(string())) {
                    color = *c;
                } else {
                    unreadable();
                }
                return true;
            case Key::appearanceOpacity:
                opacity = null() ? kDefaultOpacity : number();
                return true;
            default:
                return false;
            }
        });
        if (!name)
            unreadable();
        // Must come before the space is built, where `*name` is moved away. A missing or null tag
        // takes the name, while an empty string in the file is kept as it is.
        QString tag = finderTag ? std::move(*finderTag) : *name;
        m_inventedIds = m_inventedIds || !id;
        return Space{.id = id ? *id : QUuid::createUuid(),
                     .name = std::move(*name),
                     .finderTag = std::move(tag),
                     .resources = std::move(resources),
                     .todos = std::move(todos),
                     .note = std::move(note),
                     .color = color,
                     .appearanceOpacity = std::clamp(opacity, 0.0, 1.0)};
    }

    const char *m_p;
    const char *m_end;
    // Objects and arrays currently open, raised by `enter()`.
    int m_depth = 0;

public:
    // A Space or Resource had no id, so it got a new random one.
    bool m_inventedIds = false;
};

// --- writing ---------------------------------------------------------------------------------

// Appends to a buffer that grows geometrically; the text is written in place, no temporaries.
class Writer {
public:
    // The estimate is only a starting size; `room()` enlarges the buffer if it falls short.
    Writer(qsizetype estimate, bool pretty) : m_pretty(pretty) { m_out.resize(estimate); }

    QByteArray take()
    {
        // Cuts off the unused tail and gives the buffer away, so it is the last call on a writer.
        m_out.truncate(m_size);
        return std::move(m_out);
    }

    void raw(std::string_view text)
    {
        std::memcpy(room(static_cast<qsizetype>(text.size())), text.data(), text.size());
        m_size += static_cast<qsizetype>(text.size());
    }

    // A line break and the indentation of the next line; nothing in the compact layout.
    void newline(int level)
    {
        if (!m_pretty)
            return;
        // One byte for the line break and two spaces per level: level 2 takes five bytes.
        char *w = room(level * 2 + 1);
        *w = '\n';
        std::memset(w + 1, ' ', static_cast<size_t>(level * 2));
        m_size += level * 2 + 1;
    }

    void key(std::string_view name)
    {
        // The larger, pretty form: opening quote, name, and the four bytes `" : `. The compact
        // form needs two bytes fewer, which is why `m_size` grows by a different amount in each
        // branch. The name is copied unescaped, so it must be plain text without quotes or
        // backslashes.
        char *w = room(static_cast<qsizetype>(name.size()) + 5);
        *w++ = '"';
        std::memcpy(w, name.data(), name.size());
        w += name.size();
        if (m_pretty) {
            std::memcpy(w, "\" : ", 4);
            m_size += static_cast<qsizetype>(name.size()) + 5;
        } else {
            std::memcpy(w, "\":", 2);
            m_size += static_cast<qsizetype>(name.size()) + 3;
        }
    }

    void string(QStringView text)
    {
        static constexpr char hex[] = "0123456789abcdef";
        // At most six bytes per UTF-16 unit (\u00XX), plus the quotes.
        char *const start = room(text.size() * 6 + 2);
        char *w = start;
        *w++ = '"';
        const char16_t *p = text.utf16();
        const char16_t *const end = p + text.size();
        while (p < end) {
            const char16_t c = *p++;
            if (c < 0x80) {
                if (c >= 0x20 && c != u'"' && c != u'\\') {
                    *w++ = static_cast<char>(c);
                    continue;
                }
                *w++ = '\\';
                switch (c) {
                case u'"':
                    *w++ = '"';
                    break;
                case u'\\':
                    *w++ = '\\';
                    break;
                case u'\n':
                    *w++ = 'n';
                    break;
                case u'\r':
                    *w++ = 'r';
                    break;
                case u'\t':
                    *w++ = 't';
                    break;
                case u'\b':
                    *w++ = 'b';
                    break;
                case u'\f':
                    *w++ = 'f';
                    break;
                default:
                    std::memcpy(w, "u00", 3);
                    w[3] = hex[c >> 4];
                    w[4] = hex[c & 0xf];
                    w += 5;
                }
                continue;
            }
            char32_t code = c;
            // A proper pair is joined into one character and takes a second unit from the input. A
            // surrogate without its partner becomes U+FFFD, since UTF-8 has no form for it.
            if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p))
                code = QChar::surrogateToUcs4(c, *p++);
            else if (QChar::isSurrogate(c))
                code = QChar::ReplacementCharacter;
            // The branches write the leading bytes, and the line behind them adds the last six
            // bits for all three lengths. U+20AC takes the middle branch: E2, 82, then AC.
            if (code < 0x800) {
                *w++ = static_cast<char>(0xC0 | code >> 6);
            } else if (code < 0x10000) {
                *w++ = static_cast<char>(0xE0 | code >> 12);
                *w++ = static_cast<char>(0x80 | (code >> 6 & 0x3F));
            } else {
                *w++ = static_cast<char>(0xF0 | code >> 18);
                *w++ = static_cast<char>(0x80 | (code >> 12 & 0x3F));
                *w++ = static_cast<char>(0x80 | (code >> 6 & 0x3F));
            }
            *w++ = static_cast<char>(0x80 | (code & 0x3F));
        }
        *w++ = '"';
        m_size += w - start;
    }

    void uuid(const QUuid &id)
    {
        // The 36 characters of the id and two quotes; hex digits and dashes need no escaping.
        char *w = room(38);
        *w = '"';
        writeUuid(w + 1, id);
        w[37] = '"';
        m_size += 38;
    }

    // Writes the shortest text that reads back as the same value. 32 bytes hold the longest
    // `qint64` and the longest such `double`. The value must be finite, as infinity and NaN would
    // come out as words that JSON lacks; `writeSpace()` sees to that for the opacity.
    template <typename Number> void number(Number value)
    {
        char *w = room(32);
        const auto result = std::to_chars(w, w + 32, value);
        m_size += result.ptr - w;
    }

    // Upper-case 8-4-4-4-12 text, 36 bytes at `w`.
    static void writeUuid(char *w, const QUuid &id)
    {
        static constexpr char hex[] = "0123456789ABCDEF";
        const uchar bytes[16] = {
            uchar(id.data1 >> 24), uchar(id.data1 >> 16), uchar(id.data1 >> 8), uchar(id.data1),
            uchar(id.data2 >> 8),  uchar(id.data2),       uchar(id.data3 >> 8), uchar(id.data3),
            id.data4[0],           id.data4[1],           id.data4[2],          id.data4[3],
            id.data4[4],           id.data4[5],           id.data4[6],          id.data4[7]};
        int b = 0;
        for (int i = 0; i < 36; ++i) {
            if (i == 8 || i == 13 || i == 18 || i == 23) {
                w[i] = '-';
                continue;
            }
            const uchar byte = bytes[b++];
            // Two characters per byte: `i` moves once here and once in the loop header. Pairs
            // therefore start at 0, 2, 4, 6, then 9, and the dash positions are met exactly at the
            // start of a turn, never in the middle of a pair.
            w[i++] = hex[byte >> 4];
            w[i] = hex[byte & 0xF];
        }
    }

private:
    // Makes sure `n` more bytes fit and returns where they go. It does not count them: the caller
    // adds what it really wrote to `m_size`. The pointer holds only until the next call, which may
    // move the buffer.
    char *room(qsizetype n)
    {
        if (m_size + n > m_out.size())
            m_out.resize(std::max(m_out.size() * 2, m_size + n));
        return m_out.data() + m_size;
    }

    // The array's own size is the space available; `m_size` is how much of it holds output.
    QByteArray m_out;
    qsizetype m_size = 0;
    bool m_pretty;
};

// Each object opens on the current line; its keys go one per line, one level deeper.
void writeResource(Writer &out, int level, const Resource &r)
{
    out.raw("{");
    out.newline(level + 1);
    out.key("fromFinderTag");
    out.raw(r.fromFinderTag ? "true," : "false,");
    out.newline(level + 1);
    out.key("id");
    out.uuid(r.id);
    out.raw(",");
    out.newline(level + 1);
    out.key("kind");
    out.raw(r.kind == ResourceKind::file ? "\"file\"," : "\"link\",");
    out.newline(level + 1);
    out.key("name");
    out.string(r.name);
    out.raw(",");
    out.newline(level + 1);
    out.key("value");
    out.string(r.value);
    out.newline(level);
    out.raw("}");
}

void writeTodo(Writer &out, int level, const Todo &t)
{
    out.raw("{");
    out.newline(level + 1);
    out.key("done");
    out.raw(t.done ? "true," : "false,");
    out.newline(level + 1);
    out.key("id");
    out.uuid(t.id);
    out.raw(",");
    out.newline(level + 1);
    out.key("text");
    out.string(t.text);
    out.newline(level);
    out.raw("}");
}

// `write` is called as `write(out, level, item)` and starts on the line just opened for it. Items
// sit one level deeper than `level`, the closing bracket goes back to it. An empty array is `[]`
// in both layouts.
template <typename T, typename Write>
void writeArray(Writer &out, int level, const QList<T> &items, Write write)
{
    if (items.isEmpty()) {
        out.raw("[]");
        return;
    }
    out.raw("[");
    for (qsizetype i = 0; i < items.size(); ++i) {
        out.newline(level + 1);
        write(out, level + 1, items[i]);
        if (i + 1 < items.size())
            out.raw(",");
    }
    out.newline(level);
    out.raw("]");
}

void writeSpace(Writer &out, int level, const Space &s)
{
    // JSON has no NaN or infinity; writing one would make the whole file unreadable.
    const double opacity = std::isnan(s.appearanceOpacity)
                               ? kDefaultOpacity
                               : std::clamp(s.appearanceOpacity, 0.0, 1.0);
    out.raw("{");
    out.newline(level + 1);
    out.key("appearanceOpacity");
    out.number(opacity);
    out.raw(",");
    out.newline(level + 1);
    out.key("color");
    out.string(SpaceColors::name(s.color));
    out.raw(",");
    out.newline(level + 1);
    out.key("finderTag");
    out.string(s.finderTag);
    out.raw(",");
    out.newline(level + 1);
    out.key("id");
    out.uuid(s.id);
    out.raw(",");
    out.newline(level + 1);
    out.key("name");
    out.string(s.name);
    out.raw(",");
    out.newline(level + 1);
    out.key("note");
    out.string(s.note);
    out.raw(",");
    out.newline(level + 1);
    out.key("resources");
    // The array belongs to a key that is itself at `level + 1`, so its closing bracket lines up
    // with that key.
    writeArray(out, level + 1, s.resources, writeResource);
    out.raw(",");
    out.newline(level + 1);
    out.key("todos");
    writeArray(out, level + 1, s.todos, writeTodo);
    out.newline(level);
    out.raw("}");
}

} // namespace

namespace SnapshotCodec {

// Returns none for anything unreadable, empty input included; there is no partial result.
// `inventedIds` may be null and is written only on success, so the caller's variable keeps its old
// value on failure. Exceptions other than `Unreadable`, such as running out of memory, pass
// through.
std::optional<Snapshot> decode(const QByteArray &json, bool *inventedIds)
{
    try {
        Reader reader(json.constData(), json.constData() + json.size());
        Snapshot snapshot = reader.snapshot();
        if (inventedIds)
            *inventedIds = reader.m_inventedIds;
        return snapshot;
    } catch (const Unreadable &) {
        return std::nullopt;
    }
}

QByteArray encode(const Snapshot &snapshot, Layout layout)
{
    qsizetype estimate = 64;
    for (const Space &s : snapshot.spaces) {
        estimate += 400 + s.note.size() + s.todos.size() * 120;
        for (const Resource &r : s.resources)
            estimate += 200 + r.name.size() + r.value.size();
    }
    const bool pretty = layout == Layout::pretty;
    Writer out(estimate, pretty);
    out.raw("{");
    out.newline(1);
    out.key("activeIndex");
    out.number(snapshot.activeIndex);
    out.raw(",");
    out.newline(1);
    out.key("spaces");
    writeArray(out, 1, snapshot.spaces, writeSpace);
    out.newline(0);
    // The pretty layout ends with a line break, the compact one directly with the brace.
    out.raw(pretty ? "}\n" : "}");
    return out.take();
}

// The same upper-case form that `encode()` writes, without the quotes. The array may start
// uninitialised because `writeUuid()` fills all 36 bytes.
QByteArray uuidText(const QUuid &id)
{
    QByteArray text(36, Qt::Uninitialized);
    Writer::writeUuid(text.data(), id);
    return text;
}

} // namespace SnapshotCodec
