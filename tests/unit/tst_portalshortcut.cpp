// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/portalshortcut.h"
#include "storetestsupport.h"

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The D-Bus shape of one shortcut in BindShortcuts: (sa{sv}).
struct BoundShortcut {
    // The fake portal and the tests look for the id "toggle".
    QString id;
    QVariantMap properties;
};
// Lets QVariant::fromValue() carry the struct. The D-Bus stream operators below are a separate
// matter and are registered in initTestCase().
Q_DECLARE_METATYPE(BoundShortcut)

QDBusArgument &operator<<(QDBusArgument &argument, const BoundShortcut &shortcut)
{
    // The structure calls make the two fields one D-Bus value; without them they would be written
    // as two separate ones.
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, BoundShortcut &shortcut)
{
    // Reads the fields in the order they were written: first the string, then the map.
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

namespace {

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// A session of the fake portal, so that closing it can be seen.
class FakeSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")

public:
    // The list belongs to the FakePortal, which is also this object's parent, so it is there for
    // as long as a call can arrive.
    explicit FakeSession(QStringList *closed, QString path)
        : m_closed(closed), m_path(std::move(path))
    {
    }

public Q_SLOTS:
    // Only records the path; the session object stays registered.
    void Close() { m_closed->append(m_path); }

private:
    QStringList *m_closed;
    QString m_path;
};

// The desktop portal's GlobalShortcuts interface as a desktop would offer it: every request
// answers through a Response signal on its request object.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)

public:
    // Copies of a QDBusConnection share one connection, so signals sent through m_bus come from
    // the connection that owns the portal's name.
    explicit FakePortal(QDBusConnection bus) : m_bus(std::move(bus)) {}

    uint version() const { return 1; }

    // Object paths in the order of creation: first() is the session of the first bind, and a
    // rebind adds another.
    QStringList sessions;
    QStringList closed;
    // Every call, in order: the method's name, or the application id a registration gave.
    QStringList calls;
    QStringList triggers;              // preferred trigger of every bind, in order
    // The tests use 0 for success, 1 for cancelled and 2 for any other end.
    uint bindResponse = 0;             // what BindShortcuts answers
    bool answersWithShortcuts = false; // BindShortcuts' answer lists the shortcuts
    // KDE's portal before Plasma 6: takes the shortcuts from CreateSession's options and lists
    // them in its answer.
    bool bindsAtCreation = false;
    QStringList creationTriggers; // preferred trigger of the shortcuts given with each session
    // KDE's portal from Plasma 6: a new session comes with the shortcuts bound in earlier runs,
    // which ListShortcuts lists.
    QList<BoundShortcut> remembered;

    // Sends Activated as the desktop does when the keys are pressed. The session and id are not
    // checked against the known ones, so a test can also send signals meant for somebody else.
    void activate(const QString &session, const QString &id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            portalPath, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
            QStringLiteral("Activated"));
        // The wrapped types matter: they give the signal the signature object path, string, 64-bit
        // unsigned number, map. A plain QString for the session would change it.
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1)
               << QVariantMap();
        m_bus.send(signal);
    }

public Q_SLOTS:
    // QtDBus fills in the trailing QDBusMessage with the call being handled; it is not an argument
    // the caller sends. It is needed here for the caller's name.
    QDBusObjectPath CreateSession(const QVariantMap &options, const QDBusMessage &message)
    {
        calls.append(QStringLiteral("CreateSession"));
        // The caller picks the last part of the path through its token: caller ":1.5" with token
        // "stowly" gets ".../session/1_5/stowly".
        const QString session =
            QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                .arg(sender(message),
                     options.value(QStringLiteral("session_handle_token")).toString());
        sessions.append(session);
        auto *object = new FakeSession(&closed, session);
        // The portal owns its sessions, so they go when the test's portal goes.
        object->setParent(this);
        m_bus.registerObject(session, object, QDBusConnection::ExportAllSlots);
        // The handle travels as a plain string here, not as an object path.
        QVariantMap results{{QStringLiteral("session_handle"), session}};
        // A list of structures inside a variant arrives still packed as a QDBusArgument and has to
        // be cast to the registered list type.
        const auto given = qdbus_cast<QList<BoundShortcut>>(
            options.value(QStringLiteral("shortcuts")).value<QDBusArgument>());
        // Recorded whether or not bindsAtCreation is set; the flag only decides if the answer
        // lists the shortcuts as bound.
        for (const BoundShortcut &shortcut : given)
            creationTriggers.append(
                shortcut.properties.value(QStringLiteral("preferred_trigger")).toString());
        if (bindsAtCreation)
            results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(given));
        return respond(message, options, 0, results);
    }

    // The session is ignored: whichever one asks gets the remembered list, which is empty unless a
    // test fills it.
    QDBusObjectPath ListShortcuts(const QDBusObjectPath &, const QVariantMap &options,
                                  const QDBusMessage &message)
    {
        calls.append(QStringLiteral("ListShortcuts"));
        return respond(message, options, 0,
                       {{QStringLiteral("shortcuts"), QVariant::fromValue(remembered)}});
    }

    QDBusObjectPath BindShortcuts(const QDBusObjectPath &session,
                                  const QList<BoundShortcut> &shortcuts, const QString &,
                                  const QVariantMap &options, const QDBusMessage &message)
    {
        Q_UNUSED(session);
        calls.append(QStringLiteral("BindShortcuts"));
        // Only the toggle shortcut is recorded, so triggers grows by one for each bind that
        // contains it, whatever else is in the list.
        for (const BoundShortcut &shortcut : shortcuts) {
            if (shortcut.id == QLatin1String("toggle"))
                triggers.append(
                    shortcut.properties.value(QStringLiteral("preferred_trigger")).toString());
        }
        QVariantMap results;
        // The list is independent of bindResponse, so a test can combine a failure code with
        // listed shortcuts.
        if (answersWithShortcuts)
            results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts));
        return respond(message, options, bindResponse, results);
    }

private:
    // The caller's unique name as the portal writes it in object paths: ":1.42" loses its colon
    // and becomes "1_42".
    static QString sender(const QDBusMessage &message)
    {
        QString name = message.service().mid(1);
        name.replace(QLatin1Char('.'), QLatin1Char('_'));
        return name;
    }

    // Returns the request's path at once and sends the result later as a signal from that path.
    // The path follows from the caller's name and its handle_token, so a client can work it out
    // and listen before it makes the call.
    QDBusObjectPath respond(const QDBusMessage &message, const QVariantMap &options, uint response,
                            const QVariantMap &results)
    {
        const QString request =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                .arg(sender(message), options.value(QStringLiteral("handle_token")).toString());
        // The answer comes after the reply, as from a real portal.
        QTimer::singleShot(0, this, [this, request, response, results] {
            // A signal needs only a path to come from; no object is registered for the request.
            QDBusMessage signal = QDBusMessage::createSignal(
                request, QStringLiteral("org.freedesktop.portal.Request"),
                QStringLiteral("Response"));
            // The response has to be a uint, as the signal's signature is a uint followed by a
            // map.
            signal << response << results;
            m_bus.send(signal);
        });
        return QDBusObjectPath(request);
    }

    QDBusConnection m_bus;
};

// The portal's registry of applications outside a sandbox (portal 1.19 on), which records what
// each connection called it, so the order of calls can be seen.
class FakeRegistry : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.host.portal.Registry")

public:
    // An adaptor rather than a plain object, because it adds a second interface to the path the
    // portal already occupies. The portal is its parent and deletes it.
    FakeRegistry(QObject *portal, QStringList *calls) : QDBusAbstractAdaptor(portal), m_calls(calls)
    {
    }

public Q_SLOTS:
    // Writes into the portal's own list of calls, so a registration can be seen to come before or
    // after CreateSession.
    void Register(const QString &appId, const QVariantMap &) { m_calls->append(appId); }

private:
    QStringList *m_calls;
};

// Key code 49 with the option flag, which as a portal trigger reads "ALT+space".
Shortcut altSpace()
{
    return Shortcut{49, ModifierFlag::option, QStringLiteral("Space")};
}

} // namespace

// Tests PortalShortcut against a fake portal on a private bus. The bus daemon serves the whole
// run, while each test function opens its own connections. The functions declare the portal first,
// then the client connection, then the PortalShortcut, so they are destroyed in the opposite order
// and the shortcut never outlives its connection.
class TestPortalShortcut : public QObject {
    Q_OBJECT

private:
    QProcess m_daemon;
    QTemporaryDir m_busDir;
    QString m_address;
    // Never reset: connectToBus() returns the existing connection for a name already in use, so
    // every connection needs a new one.
    int m_connections = 0;

    // A connection of its own that ends with the test function (a portal's name goes with it).
    class Bus {
    public:
        Bus(const QString &address, const QString &name)
            : m_name(name), m_connection(QDBusConnection::connectToBus(address, name))
        {
        }
        // Gives up the name only. The connection itself closes when its last copy is gone, which
        // includes the one a FakePortal holds.
        ~Bus() { QDBusConnection::disconnectFromBus(m_name); }
        // A copy would disconnect the same name a second time, under the feet of the first.
        Bus(const Bus &) = delete;
        Bus &operator=(const Bus &) = delete;
        QDBusConnection &connection() { return m_connection; }

    private:
        QString m_name;
        QDBusConnection m_connection;
    };

    // Names run "c1", "c2" and so on, so portal and client are separate peers on the bus even
    // within one process.
    std::unique_ptr<Bus> connect()
    {
        return std::make_unique<Bus>(m_address, QStringLiteral("c%1").arg(++m_connections));
    }

    // The portal is declared after the bus and so destroyed before it, which releases its copy of
    // the connection first.
    struct Desktop {
        std::unique_ptr<Bus> bus;
        std::unique_ptr<FakePortal> portal;
    };

    // A portal, with the registry of host applications when `registry`.
    Desktop startPortal(bool registry = false)
    {
        Desktop desktop;
        desktop.bus = connect();
        QDBusConnection &bus = desktop.bus->connection();
        desktop.portal = std::make_unique<FakePortal>(bus);
        // Not leaked: the portal is the parent. It is created before registerObject(), which
        // exports the adaptors along with the portal's own slots and properties.
        if (registry)
            new FakeRegistry(desktop.portal.get(), &desktop.portal->calls);
        bus.registerObject(portalPath, desktop.portal.get(),
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                               QDBusConnection::ExportAdaptors);
        // The name is taken last, so whoever sees it on the bus finds the object already there.
        bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
        return desktop;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Both types are needed: the list is what the calls carry, and it is marshalled through
        // its element type. This has to precede the first call that uses them.
        qDBusRegisterMetaType<BoundShortcut>();
        qDBusRegisterMetaType<QList<BoundShortcut>>();
        // A bus that activates nothing: with a desktop portal installed, the stock session
        // configuration would start the real one where the test wants none.
        QVERIFY(m_busDir.isValid());
        QFile config(m_busDir.filePath(QStringLiteral("bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // %1 is the temporary directory; with unix:dir the daemon makes up a socket name inside
        // it, so the address is known only once the daemon prints it.
        config.write(QStringLiteral(
                         "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration "
                         "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
                         "busconfig.dtd\"><busconfig><type>session</type><listen>unix:dir=%1"
                         "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow "
                         "send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                         "<allow own=\"*\"/></policy></busconfig>")
                         .arg(m_busDir.path())
                         .toUtf8());
        // Closing flushes the text to disk before the daemon reads it.
        config.close();
        // --nofork keeps the daemon as the direct child, so that terminate() reaches it, and
        // --print-address=1 writes the address to standard output.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config.fileName(),
                        QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                        QStringLiteral("--print-address=1")});
        QVERIFY(m_daemon.waitForStarted());
        // Waits for a whole line, since readLine() could otherwise return nothing or half an
        // address.
        QTRY_VERIFY(m_daemon.canReadLine());
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QVERIFY(!m_address.isEmpty());
    }

    void cleanupTestCase()
    {
        m_daemon.terminate();
        // A QProcess should not be destroyed while its process still runs.
        m_daemon.waitForFinished();
    }

    void trigger_data()
    {
        QTest::addColumn<Shortcut>("shortcut");
        QTest::addColumn<QString>("trigger");
        QTest::newRow("Alt+Space") << altSpace() << QStringLiteral("ALT+space");
        // command becomes CTRL, and the letter is given in lower case although Shift is held and
        // the label is a capital.
        QTest::newRow("Ctrl+Shift+R")
            << Shortcut{15, ModifierFlag::command | ModifierFlag::shift, QStringLiteral("R")}
            << QStringLiteral("CTRL+SHIFT+r");
        // control stands for the Super key, which triggers call LOGO. Names of function keys keep
        // their case.
        QTest::newRow("Super+F5") << Shortcut{96, ModifierFlag::control, QStringLiteral("F5")}
                                  << QStringLiteral("LOGO+F5");
        // Without modifiers there is no "+", and the sign in the label is replaced by the key's
        // name.
        QTest::newRow("Return alone")
            << Shortcut{36, 0, QStringLiteral("↩")} << QStringLiteral("Return");
        QTest::newRow("Ctrl+7") << Shortcut{26, ModifierFlag::command, QStringLiteral("7")}
                                << QStringLiteral("CTRL+7");
        // The whole trigger is empty then, not "ALT+" with nothing behind it.
        QTest::newRow("no keysym name known")
            << Shortcut{10, ModifierFlag::option, QStringLiteral("§")} << QString();
    }

    void trigger()
    {
        QFETCH(Shortcut, shortcut);
        QFETCH(QString, trigger);
        QCOMPARE(PortalShortcut::trigger(shortcut), trigger);
    }

    void bindsAndDeliversActivation()
    {
        Desktop desktop = startPortal();
        const std::unique_ptr<Bus> client = connect();
        PortalShortcut shortcut(client->connection());
        QSignalSpy activated(&shortcut, &PortalShortcut::activated);
        shortcut.bind(altSpace());
        // bind() gets its answers through the event loop, so the test has to keep it running until
        // they are in.
        QTRY_VERIFY(shortcut.isBound());
        QCOMPARE(desktop.portal->sessions.size(), 1);
        QCOMPARE(desktop.portal->triggers, QStringList{QStringLiteral("ALT+space")});

        desktop.portal->activate(desktop.portal->sessions.first(), QStringLiteral("toggle"));
        QTRY_COMPARE(activated.count(), 1);
        // Other shortcuts and other sessions are not ours.
        desktop.portal->activate(desktop.portal->sessions.first(), QStringLiteral("other"));
        desktop.portal->activate(QStringLiteral("/org/freedesktop/portal/desktop/session/x/y"),
                                 QStringLiteral("toggle"));
        // D-Bus keeps the order of one sender's messages. Once this activation is counted, the two
        // foreign ones before it have arrived too, and a count of 2 shows they were ignored.
        desktop.portal->activate(desktop.portal->sessions.first(), QStringLiteral("toggle"));
        QTRY_COMPARE(activated.count(), 2);
        QTest::qWait(0);
        QCOMPARE(activated.count(), 2);
    }

    void namesItselfFirst_data()
    {
        QTest::addColumn<bool>("registry");
        QTest::newRow("portal with a registry") << true;
        QTest::newRow("portal before the registry") << false;
    }

    void namesItselfFirst()
    {
        // Before anything else on its connection, Stowly gives the portal its application id
        // (GNOME's portal binds nothing for an unnamed application); a portal without the
        // registry binds all the same.
        QFETCH(bool, registry);
        Desktop desktop = startPortal(registry);
        const std::unique_ptr<Bus> client = connect();
        PortalShortcut shortcut(client->connection());
        shortcut.bind(altSpace());
        QTRY_VERIFY(shortcut.isBound());
        // Binding works in both rows; isRegistered() is what tells them apart.
        QCOMPARE(shortcut.isRegistered(), registry);
        QStringList expected{QStringLiteral("CreateSession"), QStringLiteral("ListShortcuts"),
                             QStringLiteral("BindShortcuts")};
        // The application id has to stand before CreateSession, so a registration sent later would
        // fail the comparison.
        if (registry)
            expected.prepend(QStringLiteral("io.stowly.Stowly"));
        QCOMPARE(desktop.portal->calls, expected);
    }

    void rebindsOnlyForAnotherTrigger()
    {
        Desktop desktop = startPortal();
        const std::unique_ptr<Bus> client = connect();
        PortalShortcut shortcut(client->connection());
        shortcut.bind(altSpace());
        QTRY_VERIFY(shortcut.isBound());

        // The same trigger again (another binding changed): the user is not asked again.
        shortcut.bind(altSpace());
        // Checked without waiting: asking for the same trigger must not drop the binding even for
        // a moment.
        QVERIFY(shortcut.isBound());

        shortcut.bind(Shortcut{40, ModifierFlag::command, QStringLiteral("K")});
        // Waits for the second request first, so that the old binding can't satisfy the check
        // after it.
        QTRY_COMPARE(desktop.portal->triggers.size(), 2);
        QTRY_VERIFY(shortcut.isBound());
        QCOMPARE(desktop.portal->triggers.last(), QStringLiteral("CTRL+k"));
        // One session for each trigger. A third would mean that the repeated bind above had opened
        // one as well.
        QCOMPARE(desktop.portal->sessions.size(), 2);
        // The old session is closed by a call of its own, which may arrive after the new binding
        // is complete.
        QTRY_COMPARE(desktop.portal->closed, QStringList{desktop.portal->sessions.first()});
    }

    void portalThatBindsAtCreation()
    {
        Desktop desktop = startPortal();
        desktop.portal->bindsAtCreation = true;
        const std::unique_ptr<Bus> client = connect();
        PortalShortcut shortcut(client->connection());
        QSignalSpy activated(&shortcut, &PortalShortcut::activated);
        shortcut.bind(altSpace());
        QTRY_VERIFY(shortcut.isBound());
        QCOMPARE(desktop.portal->creationTriggers, QStringList{QStringLiteral("ALT+space")});
        QVERIFY(desktop.portal->triggers.isEmpty()); // no BindShortcuts: it would open settings
        // The session token is the same every run: KDE names the shortcuts' component after it.
        QVERIFY(desktop.portal->sessions.first().endsWith(QLatin1String("/stowly")));
        desktop.portal->activate(desktop.portal->sessions.first(), QStringLiteral("toggle"));
        QTRY_COMPARE(activated.count(), 1);

        // Another trigger: a fresh session asks again.
        shortcut.bind(Shortcut{40, ModifierFlag::command, QStringLiteral("K")});
        // Again waits for the new request before isBound(), which the first session had already
        // made true.
        QTRY_COMPARE(desktop.portal->creationTriggers.size(), 2);
        QTRY_VERIFY(shortcut.isBound());
        QCOMPARE(desktop.portal->creationTriggers.last(), QStringLiteral("CTRL+k"));
    }

    void keepsTheBindingTheDesktopRemembers()
    {
        // A start after the binding was made in an earlier run: the session has it already,
        // so nothing is bound again (Plasma 6.3 would open System Settings for it).
        Desktop desktop = startPortal();
        // The remembered keys, Meta+S, differ from the Alt+Space asked for below. The id alone
        // decides that the shortcut is bound, so a choice made in the desktop's settings stands.
        desktop.portal->remembered = {
            {QStringLiteral("toggle"),
             {{QStringLiteral("description"), QStringLiteral("Show Stowly")},
              {QStringLiteral("trigger_description"), QStringLiteral("Meta+S")}}}};
        const std::unique_ptr<Bus> client = connect();
        PortalShortcut shortcut(client->connection());
        QSignalSpy activated(&shortcut, &PortalShortcut::activated);
        shortcut.bind(altSpace());
        QTRY_VERIFY(shortcut.isBound());
        QVERIFY(desktop.portal->triggers.isEmpty());
        desktop.portal->activate(desktop.portal->sessions.first(), QStringLiteral("toggle"));
        QTRY_COMPARE(activated.count(), 1);

        // A combination the user records later is asked of the desktop.
        shortcut.bind(Shortcut{40, ModifierFlag::command, QStringLiteral("K")});
        // The list holds this one entry only: Alt+Space was never sent to BindShortcuts.
        QTRY_COMPARE(desktop.portal->triggers, QStringList{QStringLiteral("CTRL+k")});
        QTRY_VERIFY(shortcut.isBound());
        // The second bind does not look at the remembered list again; it would find the old keys
        // there and take them for the new ones.
        QCOMPARE(desktop.portal->calls.count(QStringLiteral("ListShortcuts")), 1);
    }

    void bindAnswers_data()
    {
        QTest::addColumn<uint>("response");
        QTest::addColumn<bool>("withShortcuts");
        QTest::addColumn<bool>("bound");
        QTest::newRow("bound") << 0u << true << true;
        QTest::newRow("cancelled") << 1u << false << false;
        // A list doesn't turn a cancellation into a binding, but with response 2 it does, as the
        // last row shows.
        QTest::newRow("cancelled, shortcuts listed anyway") << 1u << true << false;
        QTest::newRow("failed") << 2u << false << false;
        // GNOME's portal 48.0 after a binding it made.
        QTest::newRow("2 with the shortcuts it bound") << 2u << true << true;
    }

    void bindAnswers()
    {
        QFETCH(uint, response);
        QFETCH(bool, withShortcuts);
        QFETCH(bool, bound);
        Desktop desktop = startPortal();
        // The portal's answer is set before bind(), as the request is answered with whatever the
        // fields hold when it arrives.
        desktop.portal->bindResponse = response;
        desktop.portal->answersWithShortcuts = withShortcuts;
        const std::unique_ptr<Bus> client = connect();
        PortalShortcut shortcut(client->connection());
        QSignalSpy failed(&shortcut, &PortalShortcut::failed);
        QSignalSpy activated(&shortcut, &PortalShortcut::activated);
        shortcut.bind(altSpace());
        if (bound) {
            QTRY_VERIFY(shortcut.isBound());
            // An activation that gets through shows that the session is really in use, beyond what
            // isBound() says.
            desktop.portal->activate(desktop.portal->sessions.first(), QStringLiteral("toggle"));
            QTRY_COMPARE(activated.count(), 1);
            QCOMPARE(failed.count(), 0);
        } else {
            QTRY_COMPARE(failed.count(), 1);
            // The signal's first argument is the portal's response code, passed on unchanged.
            QCOMPARE(failed.first().at(0).toUInt(), response);
            QVERIFY(!shortcut.isBound());
        }
    }

    void missingPortalIsReportedOnce()
    {
        // No portal is started. Those of the other functions have left the bus with their
        // connections, so nobody owns the portal's name.
        const std::unique_ptr<Bus> client = connect();
        PortalShortcut shortcut(client->connection());
        QSignalSpy unavailable(&shortcut, &PortalShortcut::unavailable);
        shortcut.bind(altSpace());
        QTRY_COMPARE(unavailable.count(), 1);
        // Even another trigger, which would normally lead to a new request, does not repeat the
        // report.
        shortcut.bind(Shortcut{40, ModifierFlag::command, QStringLiteral("K")});
        QTest::qWait(0);
        QCOMPARE(unavailable.count(), 1);
        QVERIFY(!shortcut.isBound());
    }
};

int main(int argc, char **argv)
{
    // Written out instead of using a QTEST macro because the home directory has to be set up
    // before the application object exists. Declared first, the directory is removed last.
    QTemporaryDir home;
    StoreTest::isolateHome(home);
    QGuiApplication app(argc, argv);
    TestPortalShortcut test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_portalshortcut.moc"
