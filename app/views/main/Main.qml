import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larkspur

// The main window: the menus, the quit confirmation and the update prompt. Closing it hides it;
// the app lives on in the tray.
ApplicationWindow {
    id: window

    required property ShortcutCoordinator shortcuts
    required property AppQuitCoordinator quitFlow
    required property UpdatePromptStore updates
    required property AppAppearance appearance
    required property StatusBarController statusBar
    required property DashboardPrivacy privacy

    objectName: "MainWindow"
    title: "栖岚"
    width: 1273
    height: 887
    minimumWidth: 1233
    minimumHeight: 823
    visible: false
    color: appearance.dark ? "#1e1f24" : "#f6f6f8"

    function consumePendingAction() {
        if (window.shortcuts.pendingAction !== "")
            window.shortcuts.consumePendingAction()
    }

    Component.onCompleted: consumePendingAction()

    // Without a tray nothing could bring the app back: closing the window asks to quit instead.
    onClosing: (close) => {
        if (!window.statusBar.isTrayAvailable()) {
            close.accepted = false
            window.quitFlow.requestQuit()
        }
    }

    Connections {
        target: window.shortcuts
        function onPendingActionChanged() { window.consumePendingAction() }
    }

    Connections {
        target: window.quitFlow
        function onPromptChanged() {
            if (window.quitFlow.mainWindowPromptVisible)
                quitDialog.open()
            else
                quitDialog.close()
        }
    }

    Connections {
        target: window.updates
        function onPendingUpdateChanged() {
            if (window.updates.hasPendingUpdate)
                updateDialog.open()
            else
                updateDialog.close()
        }
    }

    menuBar: MenuBar {
        Menu {
            title: "栖岚"
            Action {
                text: "设置…"
                shortcut: window.shortcuts.menuShortcut("openSettings", window.shortcuts.revision)
                enabled: !window.shortcuts.isRecordingShortcut
                onTriggered: window.shortcuts.openSettings()
            }
            MenuSeparator {}
            Action {
                text: "退出栖岚"
                shortcut: "Ctrl+Q"
                onTriggered: window.quitFlow.requestQuit()
            }
        }
        Menu {
            title: "文件"
            Action {
                text: "添加持仓…"
                shortcut: window.shortcuts.menuShortcut("addHolding", window.shortcuts.revision)
                enabled: !window.shortcuts.isRecordingShortcut
                onTriggered: window.shortcuts.addHolding()
            }
        }
        Menu {
            title: "数据"
            Action {
                text: "刷新行情"
                shortcut: window.shortcuts.menuShortcut("refresh", window.shortcuts.revision)
                enabled: !window.shortcuts.isRecordingShortcut
                onTriggered: window.shortcuts.refresh()
            }
        }
        Menu {
            title: "交易"
            Action {
                text: window.shortcuts.label("recordBuy") + "…"
                shortcut: window.shortcuts.menuShortcut("recordBuy", window.shortcuts.revision)
                enabled: !window.shortcuts.isRecordingShortcut
                onTriggered: window.shortcuts.recordBuy()
            }
            Action {
                text: window.shortcuts.label("recordSell") + "…"
                shortcut: window.shortcuts.menuShortcut("recordSell", window.shortcuts.revision)
                enabled: !window.shortcuts.isRecordingShortcut
                onTriggered: window.shortcuts.recordSell()
            }
            MenuSeparator {}
            Action {
                text: "确认中心"
                shortcut: window.shortcuts.menuShortcut("navigateConfirmationCenter", window.shortcuts.revision)
                enabled: !window.shortcuts.isRecordingShortcut
                onTriggered: window.shortcuts.navigate("confirmationCenter")
            }
        }
        Menu {
            title: "显示"
            Action {
                text: window.privacy.hidden ? "显示金额" : "隐藏金额"
                shortcut: "Ctrl+Shift+H"
                onTriggered: window.privacy.toggle()
            }
        }
        Menu {
            title: "导航"
            Action {
                text: "资产"
                shortcut: window.shortcuts.menuShortcut("navigateDashboard", window.shortcuts.revision)
                enabled: !window.shortcuts.isRecordingShortcut
                onTriggered: window.shortcuts.navigate("dashboard")
            }
            Action {
                text: "排行"
                shortcut: window.shortcuts.menuShortcut("navigateRanking", window.shortcuts.revision)
                enabled: !window.shortcuts.isRecordingShortcut
                onTriggered: window.shortcuts.navigate("ranking")
            }
            Action {
                text: "行情中心"
                shortcut: window.shortcuts.menuShortcut("navigateMarketCenter", window.shortcuts.revision)
                enabled: !window.shortcuts.isRecordingShortcut
                onTriggered: window.shortcuts.navigate("marketCenter")
            }
            Action {
                text: "提醒"
                shortcut: window.shortcuts.menuShortcut("navigateAlerts", window.shortcuts.revision)
                enabled: !window.shortcuts.isRecordingShortcut
                onTriggered: window.shortcuts.navigate("alerts")
            }
            Action {
                text: "设置"
                shortcut: window.shortcuts.menuShortcut("navigateSettings", window.shortcuts.revision)
                enabled: !window.shortcuts.isRecordingShortcut
                onTriggered: window.shortcuts.navigate("settings")
            }
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "栖岚 Larkspur"
            font.pixelSize: 32
            color: window.appearance.dark ? "#f2f2f5" : "#2b2b33"
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: window.statusBar.title
            visible: text !== ""
            font.pixelSize: 18
            color: window.appearance.dark ? "#c8c8d0" : "#55555f"
        }
    }

    Dialog {
        id: quitDialog
        objectName: "quitDialog"
        anchors.centerIn: parent
        modal: true
        title: "退出栖岚？"
        closePolicy: Popup.CloseOnEscape
        onRejected: window.quitFlow.cancelQuit()

        Label { text: "当前窗口会关闭，应用将停止运行。" }

        footer: RowLayout {
            spacing: 8
            Item { Layout.fillWidth: true }
            Button {
                objectName: "quitCancelButton"
                text: "取消"
                onClicked: quitDialog.reject()
            }
            Button {
                objectName: "quitConfirmButton"
                text: "退出"
                Layout.rightMargin: 12
                Layout.bottomMargin: 12
                onClicked: window.quitFlow.confirmQuit()
            }
        }
    }

    Dialog {
        id: updateDialog
        objectName: "updateDialog"
        anchors.centerIn: parent
        modal: true
        title: "发现新版本 " + window.updates.latestVersion
        width: 480
        standardButtons: Dialog.Close
        onClosed: window.updates.dismiss()

        Label {
            anchors.left: parent.left
            anchors.right: parent.right
            text: window.updates.releaseNotes
            wrapMode: Text.Wrap
        }
    }
}
