#include <QApplication>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(LarkspurPlugin)

// These tests grab keys and type on the X server they find, so they run only where asked to
// (LKX_X11_TESTS=1, as the Xvfb pass of .ci/run sets it) and on a display; otherwise they skip.
int main(int argc, char** argv)
{
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY") && qgetenv("LKX_X11_TESTS") == "1";
    qputenv("QT_QPA_PLATFORM", display ? "xcb" : "offscreen");
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
