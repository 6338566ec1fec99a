// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/resource.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>

// Checks how Resource turns typed text and URLs into files or links, and what it then reports
// about them: name, detail line, existence, URL and refused scheme. The tests are table driven,
// each "_data" method filling the rows that its partner fetches. They share a temporary home whose
// files initTestCase() creates once, with sizes and names that the expected strings depend on. The
// working folder is set to the home's Documents, so a relative path that was wrongly resolved
// would find a real file and fail its row.
class TestResourceNaming : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void parseLink_data();
    void parseLink();
    void displayName_data();
    void displayName();
    void fromUrl_data();
    void fromUrl();
    void fromText_data();
    void fromText();
    void detail_data();
    void detail();
    void fileExists_data();
    void fileExists();
    void url_data();
    void url();
    void refusedScheme_data();
    void refusedScheme();

private:
    // "~" in a table cell stands for the temporary home folder.
    QString real(QString text) const { return text.replace(u'~', m_home.path()); }
    void writeFile(const QString &relative, qint64 size);

    QTemporaryDir m_home;
    // Kept apart from m_home so that data, config or cache files cannot turn up among the files
    // under test.
    QTemporaryDir m_xdg;
};

// A failed check returns from this helper alone, but it still marks initTestCase() as failed, and
// then no test runs.
void TestResourceNaming::writeFile(const QString &relative, qint64 size)
{
    QFile file(m_home.filePath(relative));
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    // Sets the exact length without writing content; the tests depend on size and name, never on
    // what is inside.
    QVERIFY(file.resize(size));
}

void TestResourceNaming::initTestCase()
{
    QVERIFY(m_home.isValid() && m_xdg.isValid());
    // Has to precede any use of the home folder, since "~" in the tested texts is expected to lead
    // to m_home.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    for (const char *var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(var, QFile::encodeName(m_xdg.path()));
    // Confirms that Qt resolves the home to the same spelling as m_home.path(), because the
    // expected paths are built from that string.
    QCOMPARE(QDir::homePath(), m_home.path());
    // Fixes the number format, so that sizes read "2.4 MB" with a point whatever the machine's
    // language is.
    QLocale::setDefault(QLocale::c());

    QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("Documents/Sub Folder")));
    // Sizes are shown in decimal units: 2400000 bytes become "2.4 MB" and the 1234 bytes of README
    // become "1.2 kB" in detail_data().
    writeFile(QStringLiteral("Documents/Report.pdf"), 2'400'000);
    writeFile(QStringLiteral("Documents/README"), 1234);
    writeFile(QStringLiteral("Documents/archive.tar.gz"), 10);
    // This name and the next test the edges of finding an extension: one starts with its only dot,
    // the other ends with it.
    writeFile(QStringLiteral("Documents/.profile"), 1);
    writeFile(QStringLiteral("Documents/empty."), 0);
    writeFile(QStringLiteral("Documents/name with space.txt"), 0);
    // Relative values must not be looked up in the working folder.
    QVERIFY(QDir::setCurrent(m_home.filePath(QStringLiteral("Documents"))));
}

void TestResourceNaming::parseLink_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // empty: no link

    QTest::newRow("blanks around") << " \t https://example.org \n"
                                   << "https://example.org";
    // Scheme and host are folded to lower case, so differently typed forms of an address give the
    // same link.
    QTest::newRow("upper-case scheme") << "HTTPS://EXAMPLE.ORG"
                                       << "https://example.org";
    QTest::newRow("query, fragment") << "http://example.org/a?b=c#d"
                                     << "http://example.org/a?b=c#d";
    // A written http scheme is enough by itself; the dot in the host is demanded only of text
    // without a scheme, as "host:port" below shows.
    QTest::newRow("http without dot") << "http://localhost:3000"
                                      << "http://localhost:3000";
    QTest::newRow("mail") << "mailto:someone"
                          << "mailto:someone";
    QTest::newRow("bare domain") << "example.org"
                                 << "https://example.org";
    QTest::newRow("domain and path") << "example.org/docs"
                                     << "https://example.org/docs";
    // The part before the colon could also be read as a scheme named "example.org". The expected
    // result takes it as host and port instead.
    QTest::newRow("domain and port") << "example.org:8080/x"
                                     << "https://example.org:8080/x";
    // Without a colon "ftp" is merely the first label of a host, so the text becomes an https
    // link.
    QTest::newRow("dotted host only") << "ftp.example"
                                      << "https://ftp.example";
    QTest::newRow("address") << "1.2.3.4"
                             << "https://1.2.3.4";
    QTest::newRow("single word") << "example"
                                 << "";
    QTest::newRow("notes") << "notes"
                           << "";
    QTest::newRow("host:port") << "localhost:3000"
                               << "";
    // The dot in "file.txt" does not make this a link, because a leading slash marks a path.
    QTest::newRow("absolute path") << "/Users/me/file.txt"
                                   << "";
    QTest::newRow("folder") << "/usr/bin"
                            << "";
    // A blank inside the text rules out a link, while blanks around it are trimmed, as in the
    // first row.
    QTest::newRow("space") << "a b.com"
                           << "";
    QTest::newRow("two words") << "two words.com"
                               << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("only blanks") << " \n\t"
                                 << "";
    // Being a well-formed URL is not enough: schemes such as ftp and javascript give no link.
    QTest::newRow("other scheme") << "ftp://files.example.org"
                                  << "";
    QTest::newRow("script") << "javascript:alert(document.cookie)"
                            << "";
    // An escape is refused in the host, though the same kind of escape is kept in a path, as in
    // "escapes kept".
    QTest::newRow("bad host") << "https://exa%41mple.org"
                              << "";
    // What a browser's address bar takes, encoded as the browser sends it.
    QTest::newRow("bar in path") << "https://maps.example.com/dir/a|b"
                                 << "https://maps.example.com/dir/a%7Cb";
    // Braces, backquotes and the caret are escaped, while "?", "=" and "&" keep their role as
    // separators. The missing https is added as well.
    QTest::newRow("braces in query") << "example.org/search?q={a}&t=`x`^"
                                     << "https://example.org/search?q=%7Ba%7D&t=%60x%60%5E";
    // The first "#" stays as the start of the fragment, and just the brackets after it are
    // escaped.
    QTest::newRow("quote and angles") << "https://example.org/\"<b>\"#[1]"
                                      << "https://example.org/%22%3Cb%3E%22#%5B1%5D";
    // A percent sign not followed by two hex digits is taken literally: "%of" becomes "%25of", and
    // the final "%2" becomes "%252".
    QTest::newRow("lone percent") << "https://example.org/50%off%2"
                                  << "https://example.org/50%25off%252";
    // Valid escapes must not be escaped again, or "%7C" would turn into "%257C" and name another
    // page.
    QTest::newRow("escapes kept") << "https://example.org/a%7Cb%20c"
                                  << "https://example.org/a%7Cb%20c";
    QTest::newRow("mail query") << "mailto:a@b.org?subject={x}"
                                << "mailto:a@b.org?subject=%7Bx%7D";
    // Not links in a browser either: the characters are in the host.
    QTest::newRow("bar in host") << "exa|mple.org/x"
                                 << "";
    QTest::newRow("brace in host") << "https://exa{mple.org/"
                                   << "";
    QTest::newRow("bar in word") << "a|b"
                                 << "";
}

void TestResourceNaming::parseLink()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const std::optional<QUrl> link = Resource::parseLink(text);
    // An empty expected text means that no link may result. The message prints what was found, and
    // checks the optional first because an empty one must not be dereferenced.
    if (expected.isEmpty()) {
        QVERIFY2(!link, qPrintable(link ? link->toString() : QString()));
        return;
    }
    QVERIFY(link);
    // Compared in fully encoded form, since other QUrl formats may show an escape as its plain
    // character and hide a difference.
    QCOMPARE(link->toString(QUrl::FullyEncoded), expected);
}

void TestResourceNaming::displayName_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");

    // Hosts with a fixed display name. Most could not come from the host by the general rule,
    // which would turn "github.com" into "Github".
    const QList<std::pair<const char *, const char *>> sites = {
        {"github.com", "GitHub"},
        {"linkedin.com", "LinkedIn"},
        {"youtube.com", "YouTube"},
        {"figma.com", "Figma"},
        {"notion.so", "Notion"},
        {"notion.site", "Notion"},
        {"docs.google.com", "Google Docs"},
        {"drive.google.com", "Google Drive"},
        {"mail.google.com", "Gmail"},
        {"calendar.google.com", "Google Calendar"},
        {"x.com", "X"},
        {"twitter.com", "X"},
        {"vercel.app", "Vercel"},
        {"chatgpt.com", "ChatGPT"},
        {"claude.ai", "Claude"},
    };
    for (const auto &[host, name] : sites) {
        QTest::addRow("%s", host) << QStringLiteral("https://%1/path").arg(host) << name;
        QTest::addRow("www.%s", host) << QStringLiteral("https://www.%1").arg(host) << name;
    }
    QTest::newRow("case") << "HTTPS://WWW.GitHub.COM/a"
                          << "GitHub";
    // The list does not cover every sub-host. Here the general rule applies: take the label before
    // the last, "github", and raise its first letter.
    QTest::newRow("unlisted sub-host") << "https://gist.github.com/x"
                                       << "Github";
    QTest::newRow("www only once") << "https://www.www.github.com"
                                   << "Github";
    // The general rule would give "Instructure", and for the next row "Uni", so both sites must be
    // recognised before it is applied.
    QTest::newRow("canvas") << "https://school.instructure.com/courses/1"
                            << "Canvas";
    QTest::newRow("brightspace") << "https://brightspace.uni.edu/d2l"
                                 << "Brightspace";
    QTest::newRow("sub-host") << "https://docs.example.org"
                              << "Example";
    QTest::newRow("hyphen") << "https://my-site.example"
                            << "My-site";
    // With one label there is none before the last, so the label itself is used, without the port.
    QTest::newRow("single label") << "http://localhost:3000"
                                  << "Localhost";
    // The rule counts labels and nothing more: the one before "uk" is "co", which gives "Co".
    QTest::newRow("country domain") << "https://sub.example.co.uk/x"
                                    << "Co";
    // The name uses the readable form of the host, not its ASCII encoding, and raising the first
    // letter works beyond ASCII.
    QTest::newRow("non-ascii") << "https://www.über.de"
                               << "Über";
    QTest::newRow("mail") << "mailto:someone"
                          << "someone";
    // A mail link shows what follows the scheme as it stands: the query stays and "%20" is not
    // decoded.
    QTest::newRow("mail with query") << "mailto:a@b.org?subject=x%20y"
                                     << "a@b.org?subject=x%20y";
    // The parser folds scheme case, so an upper-case mail link reads like any other.
    QTest::newRow("upper-case mail") << "MAILTO:someone"
                                     << "someone";
    // With no host to name the site, the full URL text is the name.
    QTest::newRow("no host") << "file:///tmp/x"
                             << "file:///tmp/x";
    QTest::newRow("empty host") << "http://"
                                << "http://";
}

void TestResourceNaming::displayName()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);
    const QUrl parsed(url, QUrl::StrictMode);
    QVERIFY(parsed.isValid());
    QCOMPARE(Resource::displayName(parsed), expected);
}

void TestResourceNaming::fromUrl_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("isFile");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");

    QTest::newRow("file") << QUrl("file:///home/me/Report.pdf") << true << "Report.pdf"
                          << "/home/me/Report.pdf";
    // The path is decoded and its trailing slash dropped; otherwise the last component, which
    // gives the name, would be empty.
    QTest::newRow("folder") << QUrl("file:///home/me/My%20Docs/") << true << "My Docs"
                            << "/home/me/My Docs";
    // The file name really contains "%25". Decoding it twice would yield "100% done", a different
    // file.
    QTest::newRow("percent in name")
        << QUrl::fromLocalFile("/tmp/100%25 done") << true << "100%25 done"
        << "/tmp/100%25 done";
    // The root has no last component, so the slash serves as both name and value and must not be
    // trimmed.
    QTest::newRow("root") << QUrl("file:///") << true << "/"
                          << "/";
    QTest::newRow("web") << QUrl("https://www.github.com/org/repo?q=a%20b") << false << "GitHub"
                         << "https://www.github.com/org/repo?q=a%20b";
    QTest::newRow("non-ascii") << QUrl("https://münchen.de/straße") << false << "München"
                               << "https://münchen.de/straße";
    QTest::newRow("mail") << QUrl("mailto:a@b.org") << false << "a@b.org"
                          << "mailto:a@b.org";
}

void TestResourceNaming::fromUrl()
{
    QFETCH(QUrl, url);
    QFETCH(bool, isFile);
    QFETCH(QString, name);
    QFETCH(QString, value);

    const Resource r = Resource::from(url);
    QCOMPARE(r.isFile(), isFile);
    QCOMPARE(r.name, name);
    QCOMPARE(r.value, value);
    QVERIFY(!r.fromFinderTag);
    QVERIFY(!r.id.isNull());
    // Each call makes a new id, so two resources made from the same URL remain distinct.
    QVERIFY(r.id != Resource::from(url).id);
    // What is kept must lead back to the same place.
    QCOMPARE(r.url(), isFile ? QUrl::fromLocalFile(value) : url);
}

void TestResourceNaming::fromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kind"); // "file", "link" or "" for none
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");

    QTest::newRow("tilde folder") << "~/Documents"
                                  << "file"
                                  << "Documents"
                                  << "~/Documents";
    QTest::newRow("trailing slash") << "  ~/Documents/ \n"
                                    << "file"
                                    << "Documents"
                                    << "~/Documents";
    QTest::newRow("lone tilde") << "~"
                                << "file" << QFileInfo(m_home.path()).fileName() << "~";
    // A missing file gives nothing at all. It must not fall through to link parsing, although
    // "missing.txt" has a dot.
    QTest::newRow("tilde missing") << "~/missing.txt"
                                   << ""
                                   << ""
                                   << "";
    QTest::newRow("tilde with space") << "~/Documents/name with space.txt"
                                      << "file"
                                      << "name with space.txt"
                                      << "~/Documents/name with space.txt";
    // The text is expanded here, so the code under test receives an absolute path, unlike the rows
    // above that hand it a literal "~".
    QTest::newRow("absolute") << real("~/Documents/Report.pdf") << "file"
                              << "Report.pdf"
                              << "~/Documents/Report.pdf";
    QTest::newRow("absolute folder with space") << real("~/Documents/Sub Folder") << "file"
                                                << "Sub Folder"
                                                << "~/Documents/Sub Folder";
    QTest::newRow("absolute missing") << "/no/such/file.txt"
                                      << ""
                                      << ""
                                      << "";
    // Only absolute paths name files; this one reads as a host.
    QTest::newRow("relative existing") << "Report.pdf"
                                       << "link"
                                       << "Report"
                                       << "https://report.pdf";
    QTest::newRow("link") << "example.org/docs"
                          << "link"
                          << "Example"
                          << "https://example.org/docs";
    QTest::newRow("web link") << "https://www.youtube.com/watch?v=1"
                              << "link"
                              << "YouTube"
                              << "https://www.youtube.com/watch?v=1";
    QTest::newRow("words") << "notes"
                           << ""
                           << ""
                           << "";
    QTest::newRow("empty") << "  "
                           << ""
                           << ""
                           << "";
    // Another user's home comes from the account database, not from HOME, so the expected folder
    // is looked up the same way.
    const passwd *root = getpwnam("root");
    QVERIFY(root);
    // Converted at once, because getpwnam() returns storage that a later call may overwrite.
    const QString rootHome = QFile::decodeName(root->pw_dir);
    QTest::newRow("other user") << "~root"
                                << "file" << QFileInfo(rootHome).fileName() << rootHome;
    // An unknown account leaves the tilde without a meaning, so neither a file nor a link results.
    QTest::newRow("unknown user") << "~nosuchuser-stowly/x"
                                  << ""
                                  << ""
                                  << "";
}

void TestResourceNaming::fromText()
{
    QFETCH(QString, text);
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, value);

    const std::optional<Resource> r = Resource::from(text);
    if (kind.isEmpty()) {
        QVERIFY2(!r, qPrintable(r ? r->value : QString()));
        return;
    }
    QVERIFY(r);
    QCOMPARE(r->isFile() ? QStringLiteral("file") : QStringLiteral("link"), kind);
    QCOMPARE(r->name, name);
    // Only file values get "~" replaced by the temporary home; link values are compared exactly as
    // the table gives them.
    QCOMPARE(r->value, r->isFile() ? real(value) : value);
    QVERIFY(!r->fromFinderTag);
}

void TestResourceNaming::detail_data()
{
    QTest::addColumn<bool>("isFile");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("link root") << false << "https://example.org/"
                               << "example.org";
    QTest::newRow("link no path") << false << "https://example.org"
                                  << "example.org";
    QTest::newRow("link query") << false << "https://example.org/a/b?c=1#d"
                                << "example.org/a/b";
    QTest::newRow("link www") << false << "https://www.example.org/docs/"
                              << "example.org/docs";
    // Escapes are decoded here because the line is for reading; the stored value keeps them.
    QTest::newRow("link escaped") << false << "https://example.org/a%20b"
                                  << "example.org/a b";
    QTest::newRow("mail") << false << "mailto:someone"
                          << "mailto:someone";
    // A value that does not parse is shown unchanged, so the user still sees something.
    QTest::newRow("unparsable") << false << "https://exa mple.org"
                                << "https://exa mple.org";
    QTest::newRow("missing") << true << "~/Documents/gone.pdf"
                             << "Not found";
    QTest::newRow("folder") << true << "~/Documents"
                            << "Folder";
    QTest::newRow("folder with space") << true << "~/Documents/Sub Folder"
                                       << "Folder";
    // The extension in capitals, then the size. Without an extension, the separator goes too, as
    // the README row shows.
    QTest::newRow("pdf") << true << "~/Documents/Report.pdf"
                         << "PDF · 2.4 MB";
    QTest::newRow("no extension") << true << "~/Documents/README"
                                  << "1.2 kB";
    // Only what follows the last dot counts, so "archive.tar.gz" gives GZ and not TAR.GZ.
    QTest::newRow("last extension") << true << "~/Documents/archive.tar.gz"
                                    << "GZ · 10 bytes";
    // The dot that starts a hidden file's name does not begin an extension, so the size stands
    // alone.
    QTest::newRow("hidden file") << true << "~/Documents/.profile"
                                 << "1 byte";
    QTest::newRow("trailing dot") << true << "~/Documents/empty."
                                  << "0 bytes";
    // Report.pdf does exist in the working folder, so "Not found" proves that relative values are
    // not resolved against it.
    QTest::newRow("relative") << true << "Report.pdf"
                              << "Not found";
}

void TestResourceNaming::detail()
{
    QFETCH(bool, isFile);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    // Filled in by hand, because Resource::from() gives nothing for a missing file, and the table
    // needs such values.
    Resource r;
    r.kind = isFile ? ResourceKind::file : ResourceKind::link;
    r.value = isFile ? real(value) : value;
    QCOMPARE(r.detail(), expected);
}

void TestResourceNaming::fileExists_data()
{
    QTest::addColumn<bool>("isFile");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("expected");

    QTest::newRow("file") << true << "~/Documents/Report.pdf" << true;
    QTest::newRow("folder") << true << "~/Documents" << true;
    QTest::newRow("missing") << true << "~/Documents/gone.pdf" << false;
    QTest::newRow("relative") << true << "Report.pdf" << false;
    QTest::newRow("empty") << true << "" << false;
    // The folder exists, but a link never counts as an existing file, whatever its value.
    QTest::newRow("link to existing path") << false << "~/Documents" << false;
}

void TestResourceNaming::fileExists()
{
    QFETCH(bool, isFile);
    QFETCH(QString, value);
    QFETCH(bool, expected);
    Resource r;
    r.kind = isFile ? ResourceKind::file : ResourceKind::link;
    // Expanded for both kinds, so that the link row holds a path that truly exists and the kind
    // alone decides.
    r.value = real(value);
    QCOMPARE(r.fileExists(), expected);
}

void TestResourceNaming::url_data()
{
    QTest::addColumn<bool>("isFile");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QUrl>("expected");

    // In a file path "#" and the blank are ordinary characters; parsing the value as URL text
    // would cut it at the "#".
    QTest::newRow("file") << true << "/tmp/a b#c.txt" << QUrl::fromLocalFile("/tmp/a b#c.txt");
    QTest::newRow("link") << false << "https://example.org/a?b=c"
                          << QUrl("https://example.org/a?b=c");
    QTest::newRow("unparsable link") << false << "https://exa mple.org" << QUrl();
    // Nothing that a launcher could read as an option, or that names a file of some folder.
    QTest::newRow("relative file path") << true << "--version" << QUrl();
    QTest::newRow("link without a scheme") << false << "--version" << QUrl();
    QTest::newRow("relative link") << false << "example.org/a" << QUrl();
}

void TestResourceNaming::url()
{
    QFETCH(bool, isFile);
    QFETCH(QString, value);
    QFETCH(QUrl, expected);
    Resource r;
    r.kind = isFile ? ResourceKind::file : ResourceKind::link;
    r.value = value;
    // An invalid expected URL means just that none may result, so validity is compared first and
    // the contents only when there are some.
    QCOMPARE(r.url().isValid(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(r.url(), expected);
}

void TestResourceNaming::refusedScheme_data()
{
    QTest::addColumn<bool>("isFile");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("javascript") << false << "javascript:alert(1)"
                                << "javascript";
    // The scheme is reported in lower case, so callers can compare it without regard to how it was
    // typed.
    QTest::newRow("upper case") << false << "JaVaScRiPt:alert(1)"
                                << "javascript";
    // Blanks and tabs are dropped before the scheme is read; otherwise " java\tscript " would not
    // be recognised as javascript.
    QTest::newRow("blanks and tabs in it") << false << " java\tscript :alert(1)"
                                           << "javascript";
    QTest::newRow("data") << false << "data:text/html,<script>alert(1)</script>"
                          << "data";
    QTest::newRow("vbscript") << false << "vbscript:msgbox(1)"
                              << "vbscript";
    QTest::newRow("blob") << false << "blob:https://example.org/0a1b"
                          << "blob";
    QTest::newRow("view-source") << false << "view-source:https://example.org"
                                 << "view-source";
    // What counts is the scheme at the start, so "javascript:" later in the path changes nothing.
    QTest::newRow("https") << false << "https://example.org/javascript:x"
                           << "";
    QTest::newRow("mailto") << false << "mailto:someone@example.org"
                            << "";
    // Unfamiliar schemes pass: this works from a list of refused ones, unlike parseLink(), which
    // turns away even ftp.
    QTest::newRow("an app's own scheme") << false << "zoommtg://zoom.us/join?x=1"
                                         << "";
    QTest::newRow("no scheme") << false << "--version"
                               << "";
    // A file is opened by path, so a name that looks like a scheme is no reason to refuse it.
    QTest::newRow("a file named like one") << true << "/tmp/javascript:x"
                                           << "";
}

void TestResourceNaming::refusedScheme()
{
    QFETCH(bool, isFile);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    Resource r;
    r.kind = isFile ? ResourceKind::file : ResourceKind::link;
    r.value = value;
    // An empty result means that the scheme is not refused; otherwise the result names the refused
    // scheme.
    QCOMPARE(r.refusedScheme(), expected);
}

// A core application is enough for these tests, and the moc include must follow the class because
// Q_OBJECT is used in this source file.
QTEST_GUILESS_MAIN(TestResourceNaming)
#include "tst_resourcenaming.moc"
