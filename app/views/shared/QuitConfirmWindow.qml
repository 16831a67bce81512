import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspur

// The quit confirmation while no main window is on screen to ask.
Window {
    id: dialog

    required property ShortcutCoordinator shortcuts
    required property AppQuitCoordinator quitFlow
    required property UpdatePromptStore updates
    required property AppAppearance appearance
    required property StatusBarController statusBar
    required property DashboardPrivacy privacy

    objectName: "QuitConfirmWindow"
    width: 380
    height: 160
    flags: Qt.Dialog
    modality: Qt.ApplicationModal
    visible: quitFlow.standalonePromptVisible
    color: appearance.dark ? "#26272d" : "#ffffff"

    onClosing: quitFlow.cancelQuit()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 10

        Label {
            text: "退出栖岚？"
            font.pixelSize: 16
            font.bold: true
            color: dialog.appearance.dark ? "#f2f2f5" : "#2b2b33"
        }
        Label {
            text: "栖岚将停止运行，托盘图标也会移除。"
            color: dialog.appearance.dark ? "#c8c8d0" : "#55555f"
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "standaloneCancelButton"
                text: "取消"
                onClicked: dialog.quitFlow.cancelQuit()
            }
            Button {
                objectName: "standaloneConfirmButton"
                text: "退出"
                onClicked: dialog.quitFlow.confirmQuit()
            }
        }
    }
}
