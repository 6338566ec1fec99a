// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A helper X client for the panel's end-to-end tests.
//   stowly-panelhelper grab <window id> <out.png>   saves a picture of a window
//   stowly-panelhelper drag <path or URL>...        shows a window titled "Stowly Drag Source";
//                                                   pressing in it drags the items out as
//                                                   text/uri-list, the way file managers do
//   stowly-panelhelper drop                         shows a window titled "Stowly Drop Target"
//                                                   that takes any drop and prints, one per
//                                                   line, "format <type>" for each offered type
//                                                   and "url <url>" for each URL
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRasterWindow>
#include <QScreen>
#include <QUrl>

#include <cstdio>

namespace {

class DragSource : public QRasterWindow {
public:
    explicit DragSource(QList<QUrl> urls) : m_urls(std::move(urls))
    {
        setTitle(QStringLiteral("Stowly Drag Source"));
        resize(120, 120);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(0, 0), size()), QColor(200, 120, 40));
    }

    void mousePressEvent(QMouseEvent *) override
    {
        auto *data = new QMimeData;
        data->setUrls(m_urls);
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::LinkAction);
        std::printf("drop action %d\n", int(action));
        std::fflush(stdout);
    }

private:
    QList<QUrl> m_urls;
};

class DropTarget : public QRasterWindow {
public:
    DropTarget()
    {
        setTitle(QStringLiteral("Stowly Drop Target"));
        resize(160, 160);
    }

    bool event(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            static_cast<QDropEvent *>(event)->acceptProposedAction();
            return true;
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            for (const QString &format : drop->mimeData()->formats())
                std::printf("format %s\n", qPrintable(format));
            for (const QUrl &url : drop->mimeData()->urls())
                std::printf("url %s\n", url.toEncoded().constData());
            std::fflush(stdout);
            drop->acceptProposedAction();
            return true;
        }
        default:
            return QRasterWindow::event(event);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(0, 0), size()), QColor(40, 120, 200));
    }
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1StringView("grab")) {
        QScreen *screen = QGuiApplication::primaryScreen();
        const QPixmap picture = screen->grabWindow(WId(args[1].toULongLong(nullptr, 0)));
        return !picture.isNull() && picture.save(args[2], "PNG") ? 0 : 1;
    }
    if (args.size() >= 2 && args[0] == QLatin1StringView("drag")) {
        QList<QUrl> urls;
        for (const QString &item : args.mid(1))
            urls << QUrl::fromUserInput(item, QString(), QUrl::AssumeLocalFile);
        DragSource source(urls);
        source.setPosition(20, 20);
        source.show();
        return QGuiApplication::exec();
    }
    if (args.size() == 1 && args[0] == QLatin1StringView("drop")) {
        DropTarget target;
        target.setPosition(20, 400);
        target.show();
        return QGuiApplication::exec();
    }
    std::fprintf(stderr,
                 "usage: stowly-panelhelper grab <window> <file.png> | drag <item>... | drop\n");
    return 2;
}
