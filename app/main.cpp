#include "app/services/LarkspurApp.h"

#include <QApplication>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LarkspurPlugin)

int main(int argc, char* argv[])
{
    // Charts and the tray icon need the widgets application object.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Larkspur"));
    QApplication::setApplicationDisplayName(QStringLiteral("栖岚"));
    QApplication::setDesktopFileName(QStringLiteral("com.halcyrion.larkspur"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    larkspur::LarkspurApp larkspur({});
    larkspur.start();
    return QApplication::exec();
}
