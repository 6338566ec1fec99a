// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/busconnection.h"

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The bus refuses larger messages; anything claiming more is not a bus talking.
constexpr std::uint32_t maxMessageBytes = 128u * 1024u * 1024u;

// Signals carry another value; awaitReply and nextCall pass over them.
enum MessageType : std::uint8_t { methodCall = 1, methodReturn = 2, errorReply = 3 };
enum HeaderField : std::uint8_t {
    fieldPath = 1,
    fieldInterface = 2,
    fieldMember = 3,
    fieldErrorName = 4,
    fieldReplySerial = 5,
    fieldDestination = 6,
    fieldSender = 7,
    fieldSignature = 8,
};
// Set on the error replies sent here; on a received call it means that the caller waits for no
// answer.
constexpr std::uint8_t flagNoReplyExpected = 0x1;
// Keeps the bus from starting a service just to deliver the call.
constexpr std::uint8_t flagNoAutoStart = 0x2;

// Monotonic, so that setting the wall clock neither shortens nor stretches a deadline.
long long nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// Never negative, because poll() takes a negative timeout as "wait for ever". A deadline already
// past gives 0, which still lets poll() report what is ready.
int msLeft(long long deadlineMs)
{
    const long long left = deadlineMs - nowMs();
    return left <= 0 ? 0 : int(left);
}

// Builds a message in this machine's byte order; alignment counts from the message's start.
class Writer {
public:
    void align(std::size_t to)
    {
        while (bytes.size() % to)
            bytes.push_back('\0');
    }
    void byte(std::uint8_t value) { bytes.push_back(char(value)); }
    void u32(std::uint32_t value)
    {
        align(4);
        bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
    }
    void u64(std::uint64_t value)
    {
        align(8);
        bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
    }
    // The length leaves out the closing NUL, which is written all the same: "abc" takes 4 + 3 + 1
    // bytes, after any padding that u32() puts before the length.
    void string(const std::string &value)
    {
        u32(std::uint32_t(value.size()));
        bytes.append(value);
        bytes.push_back('\0');
    }
    // Unlike string(), the length is a single byte and needs no alignment, so the text must stay
    // within 255 characters.
    void signature(const std::string &value)
    {
        byte(std::uint8_t(value.size()));
        bytes.append(value);
        bytes.push_back('\0');
    }
    // Overwrites four bytes that are already there; `at` is not checked and must lie at least four
    // bytes before the end.
    void patchU32(std::size_t at, std::uint32_t value)
    {
        std::memcpy(bytes.data() + at, &value, sizeof value);
    }

    std::string bytes;
};

// `type` decides which member counts: `number` for 'u', `text` for the other three.
struct HeaderEntry {
    HeaderField code;
    char type; // 's', 'o', 'g' or 'u'
    std::string text;
    std::uint32_t number = 0;
};

// The body is encoded first, because the header states its length and signature. Its own Writer
// counts alignment from 0, which holds in the finished message too, as the body is joined on at a
// multiple of 8.
std::string encodeMessage(MessageType type, std::uint8_t flags, std::uint32_t serial,
                          const std::vector<HeaderEntry> &header,
                          const std::vector<BusConnection::Argument> &arguments)
{
    std::string signature;
    Writer body;
    for (const BusConnection::Argument &argument : arguments) {
        if (const auto *text = std::get_if<std::string>(&argument)) {
            signature += 's';
            body.string(*text);
        } else if (const auto *number = std::get_if<std::uint32_t>(&argument)) {
            signature += 'u';
            body.u32(*number);
        } else {
            signature += 't';
            body.u64(std::get<std::uint64_t>(argument));
        }
    }

    Writer message;
    message.byte(std::endian::native == std::endian::little ? 'l' : 'B');
    message.byte(type);
    message.byte(flags);
    message.byte(1); // protocol version
    message.u32(std::uint32_t(body.bytes.size()));
    message.u32(serial);
    message.u32(0); // the header fields' length, patched below
    // A copy, since the signature field is added only when there are arguments; a message without
    // a body goes without one.
    std::vector<HeaderEntry> entries = header;
    if (!signature.empty())
        entries.push_back({fieldSignature, 'g', signature});
    for (const HeaderEntry &entry : entries) {
        // Padding goes before a field, not after it, so that none follows the last one and gets
        // counted in the length.
        message.align(8);
        message.byte(entry.code);
        message.signature(std::string(1, entry.type));
        if (entry.type == 'g')
            message.signature(entry.text);
        else if (entry.type == 'u')
            message.u32(entry.number);
        else
            message.string(entry.text);
    }
    // The length sits at byte 12 and counts from byte 16, without the padding that align(8) adds
    // next. With a single path field "/a" the message is 27 bytes long here: 11 is written, and
    // the body starts at 32.
    message.patchU32(12, std::uint32_t(message.bytes.size() - 16));
    message.align(8);
    return message.bytes + body.bytes;
}

std::string encodeCall(const BusConnection::Call &call, std::uint32_t serial)
{
    return encodeMessage(methodCall, call.autoStart ? 0 : flagNoAutoStart, serial,
                         {{fieldPath, 'o', call.path},
                          {fieldInterface, 's', call.interface},
                          {fieldMember, 's', call.member},
                          {fieldDestination, 's', call.destination}},
                         call.arguments);
}

// Reads a received message, in either byte order, with every offset checked.
class Reader {
public:
    // Keeps a pointer into `bytes`, which must not be empty, and must outlive the reader
    // unchanged. `size` may be less than the string holds: reads stop there, even when the next
    // message follows.
    Reader(const std::string &bytes, std::size_t size)
        : m_data(reinterpret_cast<const unsigned char *>(bytes.data())), m_size(size),
          m_swap((bytes[0] == 'l') != (std::endian::native == std::endian::little))
    {
    }

    // Once a read has failed this stays false and later reads give 0 or an empty string, so a
    // caller can read a whole run of values and ask once at the end.
    bool ok() const { return m_ok; }
    std::size_t position() const { return m_position; }
    // Neither this nor align() checks the position; the next read does.
    void seek(std::size_t position) { m_position = position; }

    void align(std::size_t to) { m_position = (m_position + to - 1) / to * to; }
    std::uint8_t byte()
    {
        if (!need(1))
            return 0;
        return m_data[m_position++];
    }
    std::uint32_t u32()
    {
        align(4);
        if (!need(4))
            return 0;
        std::uint32_t value;
        // Copied out, as nothing guarantees that the buffer's address suits an integer of this
        // size.
        std::memcpy(&value, m_data + m_position, 4);
        m_position += 4;
        return m_swap ? __builtin_bswap32(value) : value;
    }
    std::uint64_t u64()
    {
        align(8);
        if (!need(8))
            return 0;
        std::uint64_t value;
        std::memcpy(&value, m_data + m_position, 8);
        m_position += 8;
        return m_swap ? __builtin_bswap64(value) : value;
    }
    std::string string()
    {
        const std::uint32_t length = u32();
        return text(length);
    }
    std::string signature() { return text(byte()); }

private:
    // Compares by subtraction, after making sure that the position is not past the end: adding a
    // huge received count to the position could wrap around and pass.
    bool need(std::size_t count)
    {
        if (!m_ok || m_position > m_size || m_size - m_position < count)
            m_ok = false;
        return m_ok;
    }
    std::string text(std::size_t length)
    {
        // Two checks, because length + 1 alone would wrap to 0 for the largest length where size_t
        // has 32 bits. The extra byte is the closing NUL, which is stepped over.
        if (!need(length) || !need(length + 1))
            return {};
        std::string out(reinterpret_cast<const char *>(m_data + m_position), length);
        m_position += length + 1;
        return out;
    }

    const unsigned char *m_data;
    std::size_t m_size;
    // True when the sender's byte order, named by the message's first byte, is not this machine's.
    bool m_swap;
    std::size_t m_position = 0;
    bool m_ok = true;
};

// The length of the message at the start of `buffer`, 0 when more bytes are needed, or nothing
// when it is malformed.
std::optional<std::size_t> messageLength(const std::string &buffer)
{
    // The fixed start of a message, which holds both lengths needed below.
    if (buffer.size() < 16)
        return 0;
    if (buffer[0] != 'l' && buffer[0] != 'B')
        return std::nullopt;
    Reader reader(buffer, 16);
    reader.seek(4);
    const std::uint32_t bodyLength = reader.u32();
    reader.seek(12);
    const std::uint32_t fieldsLength = reader.u32();
    // Each length is checked before they are added, so that the sum cannot overflow, whatever the
    // sender claims.
    if (bodyLength > maxMessageBytes || fieldsLength > maxMessageBytes)
        return std::nullopt;
    // The body starts at the next multiple of 8: fields of 11 bytes end at 27, so the header takes
    // 32.
    const std::size_t headerLength = (16 + std::size_t(fieldsLength) + 7) / 8 * 8;
    const std::size_t total = headerLength + bodyLength;
    if (total > maxMessageBytes)
        return std::nullopt;
    return buffer.size() < total ? 0 : total;
}

} // namespace

struct BusConnection::Received {
    std::uint8_t type = 0;
    std::uint8_t flags = 0;
    std::uint32_t serial = 0;
    std::uint32_t replySerial = 0;
    std::string member;
    std::string sender;
    std::string errorName;
    // The arguments, where the body holds only strings and integers.
    std::vector<Argument> values;
};

namespace {

// `length` must come from messageLength(), which has made sure that the whole message is in the
// buffer and its lengths are within the limit. Gives nothing when a value runs past the end of the
// message.
std::optional<BusConnection::Received> parseMessage(const std::string &buffer, std::size_t length)
{
    Reader reader(buffer, length);
    BusConnection::Received out;
    // Skips the byte order mark, which the reader's constructor has already used.
    reader.seek(1);
    out.type = reader.byte();
    out.flags = reader.byte();
    reader.seek(8);
    out.serial = reader.u32();
    const std::size_t fieldsEnd = 16 + reader.u32();
    std::string bodySignature;
    while (reader.ok() && reader.position() < fieldsEnd) {
        reader.align(8);
        // The padding may lead past the last field; what follows is no longer a field.
        if (reader.position() >= fieldsEnd)
            break;
        const std::uint8_t code = reader.byte();
        const std::string type = reader.signature();
        // Object paths are encoded as strings are. A field with no use here is still read, since
        // that is what moves the reader on to the next one.
        if (type == "s" || type == "o") {
            std::string value = reader.string();
            if (code == fieldErrorName)
                out.errorName = std::move(value);
            else if (code == fieldMember)
                out.member = std::move(value);
            else if (code == fieldSender)
                out.sender = std::move(value);
        } else if (type == "u") {
            const std::uint32_t value = reader.u32();
            if (code == fieldReplySerial)
                out.replySerial = value;
        } else if (type == "g") {
            std::string value = reader.signature();
            if (code == fieldSignature)
                bodySignature = std::move(value);
        } else {
            return std::nullopt; // no header field of the protocol has another type
        }
    }
    if (!reader.ok())
        return std::nullopt;
    // The fields' length leaves out the padding before the body, so it is added here, as in
    // messageLength().
    reader.seek((fieldsEnd + 7) / 8 * 8);
    // One letter stands for one argument as long as the types are simple. For "sa{sv}" the string
    // is kept and the loop ends at 'a'.
    for (const char type : bodySignature) {
        if (type == 's' || type == 'o')
            out.values.emplace_back(reader.string());
        else if (type == 'u')
            out.values.emplace_back(reader.u32());
        else if (type == 't')
            out.values.emplace_back(reader.u64());
        else
            break; // a type this client has no use for: the values read so far stand
    }
    if (!reader.ok())
        return std::nullopt;
    return out;
}

// Turns "%2F" into "/". `*ok` is only ever cleared, so the caller must set it to true first.
std::string unescapeAddressValue(const std::string &value, bool *ok)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        // Both hex digits must be there: "ab%2" fails, with i = 2 and a size of 4.
        if (i + 2 >= value.size()) {
            *ok = false;
            return {};
        }
        const char hex[3] = {value[i + 1], value[i + 2], '\0'};
        char *end = nullptr;
        const long decoded = std::strtol(hex, &end, 16);
        if (end != hex + 2) {
            *ok = false;
            return {};
        }
        out += char(decoded);
        // Two of the three characters; the loop's own step takes the third.
        i += 2;
    }
    return out;
}

} // namespace

// Keeps the order of the entries, as open() tries them in turn. For
// "unix:path=/run/bus,guid=ab;tcp:host=x" the result is the one path /run/bus: other transports
// and other keys are skipped.
std::vector<BusConnection::UnixAddress> BusConnection::parseAddress(const std::string &address)
{
    std::vector<UnixAddress> out;
    std::size_t start = 0;
    // At start == size the entry is empty, has no colon and is skipped; the step after it ends the
    // loop.
    while (start <= address.size()) {
        std::size_t end = address.find(';', start);
        if (end == std::string::npos)
            end = address.size();
        const std::string entry = address.substr(start, end - start);
        start = end + 1;
        const std::size_t colon = entry.find(':');
        if (colon == std::string::npos || entry.compare(0, colon, "unix") != 0)
            continue;
        std::optional<UnixAddress> found;
        bool ok = true;
        std::size_t keyStart = colon + 1;
        while (ok && keyStart < entry.size()) {
            std::size_t keyEnd = entry.find(',', keyStart);
            if (keyEnd == std::string::npos)
                keyEnd = entry.size();
            const std::string pair = entry.substr(keyStart, keyEnd - keyStart);
            keyStart = keyEnd + 1;
            const std::size_t equals = pair.find('=');
            if (equals == std::string::npos)
                continue;
            const std::string key = pair.substr(0, equals);
            if (key != "path" && key != "abstract")
                continue;
            std::string name = unescapeAddressValue(pair.substr(equals + 1), &ok);
            if (ok && !name.empty())
                found = UnixAddress{key == "abstract", std::move(name)};
        }
        // A bad escape drops its whole entry, but not the entries after it.
        if (ok && found)
            out.push_back(std::move(*found));
    }
    return out;
}

// Where the variable is set it alone decides: the per-user bus is not tried after it fails. A
// failure to connect shows only later, when call() reports a disconnected bus.
BusConnection BusConnection::session(int timeoutMs)
{
    if (const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return open(address, timeoutMs);
    // As libdbus does without the variable: the per-user bus of a systemd session.
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        // Used as it stands, without parseAddress(), so a '%', ',' or ';' in the directory needs
        // no escaping.
        const std::string path = std::string(runtime) + "/bus";
        if (::access(path.c_str(), F_OK) == 0) {
            BusConnection bus;
            bus.connectTo(UnixAddress{false, path}, timeoutMs);
            return bus;
        }
    }
    return BusConnection();
}

// Stops at the first entry that takes the greeting. A refusal of the user is read only with the
// first call, too late to try the next entry. The timeout starts afresh for each entry.
BusConnection BusConnection::open(const std::string &address, int timeoutMs)
{
    BusConnection bus;
    for (const UnixAddress &entry : parseAddress(address))
        if (bus.connectTo(entry, timeoutMs))
            break;
    return bus;
}

BusConnection::BusConnection(BusConnection &&other) noexcept
    : m_fd(other.m_fd), m_authPending(other.m_authPending), m_nextSerial(other.m_nextSerial),
      m_buffer(std::move(other.m_buffer)), m_incoming(std::move(other.m_incoming))
{
    // The descriptor has one owner; otherwise the other object's destructor would close it under
    // this one.
    other.m_fd = -1;
}

BusConnection &BusConnection::operator=(BusConnection &&other) noexcept
{
    // Moving an object to itself must not reach close(), which would drop the connection being
    // moved.
    if (this != &other) {
        close();
        m_fd = other.m_fd;
        m_authPending = other.m_authPending;
        m_nextSerial = other.m_nextSerial;
        m_buffer = std::move(other.m_buffer);
        m_incoming = std::move(other.m_incoming);
        other.m_fd = -1;
    }
    return *this;
}

BusConnection::~BusConnection()
{
    close();
}

// May be called repeatedly. Calls that have arrived but were not yet taken by nextCall() are lost
// with the connection. The serial counter runs on.
void BusConnection::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_authPending = false;
    // Left in place, these bytes would be read as the start of the next connection's answers.
    m_buffer.clear();
    m_incoming.clear();
}

// True means that the greeting was sent, not that the bus accepted it: takeMessage() finds that
// out while m_authPending is set.
bool BusConnection::connectTo(const UnixAddress &address, int timeoutMs)
{
    close();
    sockaddr_un socketAddress{};
    socketAddress.sun_family = AF_UNIX;
    // An abstract name is marked by a leading NUL, which the zeroed structure already has; the
    // name goes after it.
    const std::size_t offset = address.abstract ? 1 : 0;
    // Leaves room for a path's closing NUL. With Linux's 108 bytes a path may have 107 characters
    // and an abstract name 106.
    if (address.name.size() + offset >= sizeof socketAddress.sun_path)
        return false;
    std::memcpy(socketAddress.sun_path + offset, address.name.data(), address.name.size());
    // Every byte counted here belongs to an abstract name, so its length must be exact; only a
    // path has its NUL counted.
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset +
                                       address.name.size() + (address.abstract ? 0 : 1));

    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    // Still a blocking socket here: the timeout covers the sending of the greeting, not this step.
    if (::connect(m_fd, reinterpret_cast<sockaddr *>(&socketAddress), length) != 0) {
        close();
        return false;
    }
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);

    // EXTERNAL authentication with this process's user id, then Hello, in one write: the bus
    // reads the lines in order and takes what follows BEGIN as messages. The answers are read
    // with the first call's.
    std::string hexUid;
    // The id goes out as the hex codes of its decimal digits: 1000 becomes "31303030".
    for (const char digit : std::to_string(::getuid())) {
        static const char hex[] = "0123456789abcdef";
        hexUid += hex[(unsigned char)digit >> 4];
        hexUid += hex[(unsigned char)digit & 0xf];
    }
    // The protocol starts with a NUL byte, so the length is given: without it the string would end
    // before its first character. 15 is the NUL and the 14 characters after it.
    std::string greeting("\0AUTH EXTERNAL ", 15);
    greeting += hexUid + "\r\nBEGIN\r\n";
    // The bus expects Hello before any other message. Its answer carries this call's serial, so
    // awaitReply() passes over it when waiting for another.
    Call hello;
    hello.destination = "org.freedesktop.DBus";
    hello.path = "/org/freedesktop/DBus";
    hello.interface = "org.freedesktop.DBus";
    hello.member = "Hello";
    greeting += encodeCall(hello, m_nextSerial++);
    const long long deadline = nowMs() + timeoutMs;
    if (!sendAll(greeting, deadline)) {
        close();
        return false;
    }
    m_authPending = true;
    return true;
}

// send() may take only part of the bytes, so this goes on from where it stopped until all are out,
// the connection fails or the deadline passes.
bool BusConnection::sendAll(const std::string &bytes, long long deadlineMs)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // With MSG_NOSIGNAL a closed connection shows as an error here, instead of a SIGPIPE that
        // would end the process.
        const ssize_t count = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count > 0) {
            sent += std::size_t(count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The socket's buffer is full: waits for room, but not beyond the deadline.
            pollfd wait{m_fd, POLLOUT, 0};
            if (::poll(&wait, 1, msLeft(deadlineMs)) > 0)
                continue;
        }
        return false;
    }
    return true;
}

// One deadline covers both sending and waiting. After a timeout the connection stays open, and a
// late answer does no harm, as its serial matches no later call.
BusConnection::Reply BusConnection::call(const Call &call, int timeoutMs)
{
    Reply reply;
    if (m_fd < 0) {
        reply.errorMessage = "not connected to the session bus";
        return reply;
    }
    const long long deadline = nowMs() + timeoutMs;
    const std::uint32_t serial = m_nextSerial++;
    if (!sendAll(encodeCall(call, serial), deadline)) {
        reply.errorMessage = "the session bus closed the connection";
        // Part of the message may have gone out, and the bus would take the next one for the rest
        // of it.
        close();
        return reply;
    }
    return awaitReply(serial, deadline);
}

// False has two meanings: with `*why` untouched more bytes are needed; with `*why` filled the
// connection has been closed. Callers must look at `why` before reading on.
bool BusConnection::takeMessage(Received &received, std::string *why)
{
    if (m_authPending) {
        const std::size_t lineEnd = m_buffer.find("\r\n");
        if (lineEnd == std::string::npos) {
            // A limit on the wait for a line's end, so that a peer that never ends its line cannot
            // fill the memory.
            if (m_buffer.size() <= 4096)
                return false;
            *why = "the session bus answered in a way this program does not know";
            close();
            return false;
        }
        if (m_buffer.compare(0, 3, "OK ") != 0) {
            *why = "the session bus refused this user";
            close();
            return false;
        }
        // Only the line goes: messages may have come in the same read and stay for the code below.
        m_buffer.erase(0, lineEnd + 2);
        m_authPending = false;
    }
    const std::optional<std::size_t> length = messageLength(m_buffer);
    // 0 means incomplete. No value at all means malformed, and falls through to the failure below
    // with `message` still empty.
    if (length && *length == 0)
        return false;
    std::optional<Received> message;
    if (length)
        message = parseMessage(m_buffer, *length);
    if (!message) {
        *why = "the session bus sent a malformed message";
        close();
        return false;
    }
    m_buffer.erase(0, *length);
    received = std::move(*message);
    return true;
}

// Adds the bytes of one successful recv() to the buffer, which may be less than a message or
// several. An interrupted wait resumes with what is left of the same deadline.
BusConnection::ReadOutcome BusConnection::readMore(long long deadlineMs, std::string *why)
{
    for (;;) {
        pollfd wait{m_fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, msLeft(deadlineMs));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return ReadOutcome::timedOut;
        char chunk[4096];
        const ssize_t count = ::recv(m_fd, chunk, sizeof chunk, 0);
        // A count of 0 is the bus closing its end, and is handled as a failure below.
        if (count > 0) {
            m_buffer.append(chunk, std::size_t(count));
            return ReadOutcome::read;
        }
        if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        *why = "the session bus closed the connection";
        close();
        return ReadOutcome::failed;
    }
}

// Calls from others that arrive meanwhile are queued for nextCall(), so waiting for an answer does
// not lose them.
BusConnection::Reply BusConnection::awaitReply(std::uint32_t serial, long long deadlineMs)
{
    Reply reply;
    for (;;) {
        Received message;
        std::string why;
        // Empties the buffer before reading on: the answer may have come in with earlier bytes,
        // and waiting for more would then run into the timeout.
        while (takeMessage(message, &why)) {
            if (message.type == methodCall) {
                m_incoming.push_back({message.sender, message.serial, message.member,
                                      !(message.flags & flagNoReplyExpected)});
                continue;
            }
            if (message.replySerial != serial ||
                (message.type != methodReturn && message.type != errorReply))
                continue; // Hello's answer, NameAcquired and the like
            if (message.type == methodReturn) {
                reply.status = Reply::Status::answered;
                reply.values = std::move(message.values);
            } else {
                reply.status = Reply::Status::error;
                reply.errorName = message.errorName;
                // By D-Bus custom the first argument of an error is its text; without one the
                // message stays empty and only the name tells.
                if (!message.values.empty())
                    if (const auto *text = std::get_if<std::string>(&message.values.front()))
                        reply.errorMessage = *text;
            }
            return reply;
        }
        if (why.empty() && m_fd >= 0) {
            const ReadOutcome outcome = readMore(deadlineMs, &why);
            if (outcome == ReadOutcome::read)
                continue;
            if (outcome == ReadOutcome::timedOut) {
                reply.status = Reply::Status::timedOut;
                return reply;
            }
        }
        // Reached when takeMessage() or readMore() has closed the connection, with its reason in
        // `why`.
        reply.status = Reply::Status::disconnected;
        reply.errorMessage = why.empty() ? "not connected to the session bus" : why;
        return reply;
    }
}

// Hands out calls queued earlier, by awaitReply() too, before it reads from the socket. Nothing
// comes back both on a timeout and on a lost connection.
std::optional<BusConnection::Incoming> BusConnection::nextCall(int timeoutMs)
{
    const long long deadline = nowMs() + timeoutMs;
    while (m_incoming.empty() && m_fd >= 0) {
        Received message;
        std::string why;
        // Takes every complete message, so several calls from one read are all queued. Anything
        // but a call is dropped here.
        while (takeMessage(message, &why)) {
            if (message.type == methodCall)
                m_incoming.push_back({message.sender, message.serial, message.member,
                                      !(message.flags & flagNoReplyExpected)});
        }
        if (!m_incoming.empty() || !why.empty() || m_fd < 0)
            break;
        if (readMore(deadline, &why) != ReadOutcome::read)
            break;
    }
    if (m_incoming.empty())
        return std::nullopt;
    // The oldest first, so callers are served in the order in which their calls came.
    Incoming call = std::move(m_incoming.front());
    m_incoming.pop_front();
    return call;
}

// The call's serial goes back as the reply serial, by which the caller finds its answer, just as
// awaitReply() does. The text becomes the one argument of the body.
bool BusConnection::replyError(const Incoming &to, const std::string &name,
                               const std::string &message)
{
    if (m_fd < 0)
        return false;
    std::vector<HeaderEntry> header{{fieldReplySerial, 'u', {}, to.serial},
                                    {fieldErrorName, 's', name}};
    // The bus passes the reply on to this name; a call that came without a sender gets a reply
    // without a destination.
    if (!to.sender.empty())
        header.push_back({fieldDestination, 's', to.sender});
    // A limit of one second of its own, which bounds the sending only: an error reply has no
    // answer to wait for.
    return sendAll(
        encodeMessage(errorReply, flagNoReplyExpected, m_nextSerial++, header, {message}),
        nowMs() + 1000);
}
