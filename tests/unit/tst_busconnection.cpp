// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/busconnection.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using Address = std::vector<BusConnection::UnixAddress>;
// Exercises BusConnection against real peers: dbus-daemon processes started by the tests, and a
// Unix socket that accepts connections but sends nothing. Address parsing is checked on its own
// from a table, which needs the metatype declared here to carry address lists in its columns. The
// other tests choose an address, wait until something listens there, open a connection and judge
// it by the status of the replies. A daemon has to be confirmed as listening before a connection
// is opened, since starting its process returns early.
Q_DECLARE_METATYPE(Address)

namespace {

// A real dbus-daemon listening where `address` says.
class Daemon {
public:
    // Returns before the daemon is up, so waitUntilListening() has to succeed before anyone
    // connects. `--nofork` keeps the daemon as the direct child, the process that kill() reaches,
    // and `--print-address=1` sends the address to standard output as the ready signal.
    explicit Daemon(const QString &address)
    {
        m_process.start(QStringLiteral("dbus-daemon"),
                        {QStringLiteral("--session"), QStringLiteral("--nofork"),
                         QStringLiteral("--nopidfile"), QStringLiteral("--address=") + address,
                         QStringLiteral("--print-address=1")});
    }
    ~Daemon()
    {
        // Also runs after stop(), when no process is left and both calls have nothing to do.
        m_process.kill();
        m_process.waitForFinished();
    }
    bool waitUntilListening()
    {
        if (!m_process.waitForStarted())
            return false;
        // dbus-daemon prints its address once its socket is listening, so a full line means
        // clients can connect. A read may bring only part of the line, hence the loop; the 10
        // seconds apply to each wait, not to the total. A daemon that exits early ends the wait
        // with false.
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(10000))
                return false;
        return true;
    }
    void stop()
    {
        // Waiting for the exit ensures that the daemon's end of the connection is closed before
        // the next call is made.
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

// Addresses the bus itself. A test that wants another receiver overwrites `destination` and `path`
// in the returned call.
BusConnection::Call daemonCall(const char *interface, const char *member,
                               std::vector<BusConnection::Argument> arguments = {})
{
    BusConnection::Call call;
    call.destination = "org.freedesktop.DBus";
    call.path = "/org/freedesktop/DBus";
    call.interface = interface;
    call.member = member;
    call.arguments = std::move(arguments);
    return call;
}

} // namespace

class TestBusConnection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<Address>("expected");
        QTest::newRow("a systemd session's bus") << QStringLiteral("unix:path=/run/user/1000/bus")
                                                 << Address{{false, "/run/user/1000/bus"}};
        QTest::newRow("dbus-launch's abstract socket with its guid")
            << QStringLiteral("unix:abstract=/tmp/dbus-Xy,guid=0123abcd")
            << Address{{true, "/tmp/dbus-Xy"}};
        // %20 becomes a space and %2c a comma. The escaped comma belongs to the name; decoding
        // before splitting at commas would cut the path after "b".
        QTest::newRow("escaped bytes")
            << QStringLiteral("unix:path=/tmp/a%20b%2cc") << Address{{false, "/tmp/a b,c"}};
        // Entries are separated by semicolons. The first uses another transport and the second
        // gives a folder for a server to listen in, so only "/b" remains.
        QTest::newRow("unusable entries are passed over")
            << QStringLiteral("tcp:host=localhost,port=4;unix:tmpdir=/tmp;unix:path=/b")
            << Address{{false, "/b"}};
        // "%2" lacks its second hex digit. The whole entry is dropped, not shortened to "/tmp/x".
        QTest::newRow("a cut escape") << QStringLiteral("unix:path=/tmp/x%2") << Address{};
        QTest::newRow("nothing") << QString() << Address{};
    }

    void addresses()
    {
        QFETCH(QString, address);
        QFETCH(Address, expected);
        const Address parsed = BusConnection::parseAddress(address.toStdString());
        // Guards the loop: a mismatch returns here, so `expected[i]` stays in range.
        QCOMPARE(parsed.size(), expected.size());
        for (std::size_t i = 0; i < parsed.size(); ++i) {
            QCOMPARE(parsed[i].abstract, expected[i].abstract);
            QCOMPARE(parsed[i].name, expected[i].name);
        }
    }

    // Calls and their answers against a real bus, reached by each kind of address.
    void callsOnARealBus_data()
    {
        QTest::addColumn<bool>("abstract");
        QTest::newRow("socket file") << false;
        QTest::newRow("abstract socket") << true;
    }

    void callsOnARealBus()
    {
        QFETCH(bool, abstract);
        QTemporaryDir dir;
        // The two-argument arg() fills both places in one pass, so the inserted "%2c" is not taken
        // for a placeholder. The address ends in "/b%2cus" and the socket file is named "b,us",
        // which makes daemon and client both decode the escape.
        const QString address =
            abstract ? QStringLiteral("unix:abstract=%1/bus").arg(dir.path())
                     : QStringLiteral("unix:path=%1/b%2us").arg(dir.path(), QStringLiteral("%2c"));
        Daemon daemon(address);
        QVERIFY(daemon.waitUntilListening());

        BusConnection bus = BusConnection::open(address.toStdString(), 10000);
        QVERIFY(bus.connected());
        using Status = BusConnection::Reply::Status;

        BusConnection::Reply reply =
            bus.call(daemonCall("org.freedesktop.DBus.Peer", "Ping"), 10000);
        QCOMPARE(int(reply.status), int(Status::answered));

        // A string argument the bus reads, and an error with its message.
        reply = bus.call(daemonCall("org.freedesktop.DBus", "GetNameOwner",
                                    {std::string("org.freedesktop.DBus")}),
                         10000);
        QCOMPARE(int(reply.status), int(Status::answered));
        reply = bus.call(
            daemonCall("org.freedesktop.DBus", "GetNameOwner", {std::string("io.stowly.Nobody")}),
            10000);
        QCOMPARE(int(reply.status), int(Status::error));
        QCOMPARE(reply.errorName, std::string("org.freedesktop.DBus.Error.NameHasNoOwner"));
        QVERIFY(reply.errorMessage.find("io.stowly.Nobody") != std::string::npos);

        // A call for a name nobody owns, with and without asking the bus to start it.
        BusConnection::Call toNobody = daemonCall("io.stowly.Nobody", "Toggle",
                                                  {std::string("token"), std::uint64_t(1) << 60});
        // Replaces the bus's own destination and path. The arguments, a string and 2^60, which
        // needs 64 bits, must still be encoded correctly: the bus drops a connection that sends a
        // malformed message instead of answering with an error.
        toNobody.destination = "io.stowly.Nobody";
        toNobody.path = "/io/stowly/Nobody";
        reply = bus.call(toNobody, 10000);
        QCOMPARE(int(reply.status), int(Status::error));
        QCOMPARE(reply.errorName, std::string("org.freedesktop.DBus.Error.NameHasNoOwner"));
        // Now the bus looks for a service to start and finds none, so the error changes from
        // NameHasNoOwner to ServiceUnknown. The difference shows that the flag reaches the bus.
        toNobody.autoStart = true;
        reply = bus.call(toNobody, 10000);
        QCOMPARE(int(reply.status), int(Status::error));
        QCOMPARE(reply.errorName, std::string("org.freedesktop.DBus.Error.ServiceUnknown"));

        // The bus goes away.
        daemon.stop();
        reply = bus.call(daemonCall("org.freedesktop.DBus.Peer", "Ping"), 10000);
        QCOMPARE(int(reply.status), int(Status::disconnected));
        QVERIFY(!bus.connected());
    }

    // A socket that takes the connection and never answers: the call ends at its timeout.
    void aSilentPeerTimesOut()
    {
        QTemporaryDir dir;
        const QByteArray path = dir.filePath(QStringLiteral("silent")).toLocal8Bit();
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed so that the path, copied without its terminator, still ends in a null byte.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        // The kernel completes connections from the backlog, so the client connects although
        // accept() is never called.
        QCOMPARE(::listen(listener, 4), 0);

        BusConnection bus = BusConnection::open("unix:path=" + path.toStdString(), 1000);
        // Holds without a byte from the peer, so open() does not wait for an answer; the missing
        // one shows up in the call below.
        QVERIFY(bus.connected());
        const BusConnection::Reply reply =
            bus.call(daemonCall("org.freedesktop.DBus.Peer", "Ping"), 200);
        QCOMPARE(int(reply.status), int(BusConnection::Reply::Status::timedOut));
        ::close(listener);
    }

    // Without DBUS_SESSION_BUS_ADDRESS, the per-user bus in XDG_RUNTIME_DIR; else none.
    void sessionBusFromTheRuntimeFolder()
    {
        QTemporaryDir dir;
        Daemon daemon(QStringLiteral("unix:path=%1/bus").arg(dir.path()));
        QVERIFY(daemon.waitUntilListening());
        const QByteArray savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
        BusConnection bus = BusConnection::session(10000);
        const BusConnection::Reply reply =
            bus.call(daemonCall("org.freedesktop.DBus.Peer", "Ping"), 10000);
        // No bus socket exists under this folder, so the second session() has nothing to connect
        // to.
        qputenv("XDG_RUNTIME_DIR", "/nonexistent");
        const bool noneElsewhere = !BusConnection::session(10000).connected();
        qputenv("DBUS_SESSION_BUS_ADDRESS", savedAddress);
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        // Checked only after the environment has been dealt with: a failing QCOMPARE returns at
        // once and would leave the changed variables to whatever runs next.
        QCOMPARE(int(reply.status), int(BusConnection::Reply::Status::answered));
        QVERIFY(noneElsewhere);
    }
};

QTEST_GUILESS_MAIN(TestBusConnection)
#include "tst_busconnection.moc"
