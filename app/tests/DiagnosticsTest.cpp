#include "app/services/Diagnostics.h"

#include "app/tests/TestSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using larkspur::Diagnostics;
using larkspur::testing::TempPreferences;

TEST(Diagnostics, CreatesOneStableIdOnFirstRead)
{
    TempPreferences prefs;
    Diagnostics d(*prefs, [] { return QStringLiteral("INSTALL-1"); });
    const QString first = d.summary().split('\n').at(1);
    EXPECT_TRUE(QRegularExpression(R"(^诊断编号：LK-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}$)").match(first).hasMatch())
        << first.toStdString();
    EXPECT_EQ(d.summary().split('\n').at(1), first);
    EXPECT_EQ(prefs.reopen()->stringValue("diagnosticsID"), first.mid(5));

    prefs->setString("diagnosticsID", "anything");
    EXPECT_EQ(d.diagnosticsId(), "anything");
}

TEST(Diagnostics, SummaryHasElevenLinesInOrder)
{
    TempPreferences prefs;
    Diagnostics d(*prefs, [] { return QStringLiteral("INSTALL-1"); });
    const QStringList lines = d.summary().split('\n');
    ASSERT_EQ(lines.size(), 11);
    const char* prefixes[] = {"栖岚 Larkspur ",
                              "诊断编号：",
                              "安装ID：INSTALL-1",
                              "系统：Linux ",
                              "电脑型号：",
                              "芯片：",
                              "运存：",
                              "硬盘：总量 ",
                              "安装位置：",
                              "Bundle ID：com.halcyrion.larkspur",
                              "更新方式：官网在线更新"};
    for (int i = 0; i < 11; ++i)
        EXPECT_TRUE(lines[i].startsWith(QString::fromUtf8(prefixes[i]))) << lines[i].toStdString();
    EXPECT_TRUE(QRegularExpression(R"(^运存：\d+ GB$)").match(lines[6]).hasMatch());
    EXPECT_TRUE(QRegularExpression(R"(^硬盘：总量 \d+\.\d\d GB，可用 \d+\.\d\d GB$)").match(lines[7]).hasMatch())
        << lines[7].toStdString();
    EXPECT_TRUE(lines[5].endsWith("（" + Diagnostics::architecture() + "）"));
}
