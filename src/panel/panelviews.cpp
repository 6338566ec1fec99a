#include "panel/panelviews.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

// The module is linked statically; this pulls its plugin (and so its types) into every program
// that prepares an engine for the panel.
Q_IMPORT_QML_PLUGIN(Stowly_PanelPlugin)

namespace PanelViews {

void prepareEngine(QQmlEngine &engine)
{
    // Qt 6.4 does not yet look for modules under the resource root by itself.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

QUrl rootViewUrl()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Stowly/Panel/RootView.qml"));
}

} // namespace PanelViews
