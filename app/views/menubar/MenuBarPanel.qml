import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspur

// The tray's panel: a frameless window by the cursor that closes when it loses the focus.
Window {
    id: panel

    required property ShortcutCoordinator shortcuts
    required property AppQuitCoordinator quitFlow
    required property UpdatePromptStore updates
    required property AppAppearance appearance
    required property StatusBarController statusBar
    required property DashboardPrivacy privacy

    objectName: "MenuBarPanel"
    width: 360
    height: 220
    visible: false
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: appearance.dark ? "#26272d" : "#ffffff"

    onActiveChanged: {
        if (!active)
            panel.statusBar.panelDeactivated()
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.color: panel.appearance.dark ? "#3a3b42" : "#d9d9e0"
        radius: 8
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        Label {
            text: "栖岚"
            font.pixelSize: 18
            font.bold: true
            color: panel.appearance.dark ? "#f2f2f5" : "#2b2b33"
        }
        Label {
            text: panel.statusBar.title === "" ? "今日收益 --" : "今日收益" + panel.statusBar.title
            color: panel.appearance.dark ? "#c8c8d0" : "#55555f"
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            spacing: 8
            Button {
                objectName: "panelRefreshButton"
                text: "刷新行情"
                onClicked: panel.statusBar.refreshQuotes()
            }
            Button {
                objectName: "panelOpenMainButton"
                text: "打开主窗口"
                onClicked: {
                    panel.hide()
                    panel.statusBar.openMainWindow()
                }
            }
        }
    }
}
