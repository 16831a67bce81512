#include "app/tests/TestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using larkspur::Preferences;
using larkspur::testing::TempPreferences;

TEST(Preferences, KeepsEachValueTypeAcrossReopen)
{
    TempPreferences prefs;
    prefs->setBool("flag", true);
    prefs->setInt("interval", 60);
    prefs->setDouble("ratio", 0.5);
    prefs->setString("theme", "dark");
    const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    prefs->setDate("stamp", stamp);
    prefs->setTextListMap("days", {{"2025", {"2025-01-01", "2025-01-28"}}, {"2026", {}}});

    auto reopened = prefs.reopen();
    EXPECT_EQ(reopened->boolValue("flag"), true);
    EXPECT_EQ(reopened->intValue("interval"), 60);
    EXPECT_EQ(reopened->doubleValue("ratio"), 0.5);
    EXPECT_EQ(reopened->stringValue("theme"), QString("dark"));
    EXPECT_EQ(reopened->dateValue("stamp"), stamp);
    const auto days = reopened->textListMapValue("days");
    ASSERT_TRUE(days);
    EXPECT_EQ(days->value("2025"), QStringList({"2025-01-01", "2025-01-28"}));
    EXPECT_TRUE(days->contains("2026"));
}

TEST(Preferences, AValueOfAnotherTypeCountsAsAbsent)
{
    TempPreferences prefs;
    prefs->setString("refreshInterval", "30");
    EXPECT_EQ(prefs->intValue("refreshInterval"), std::nullopt);
    EXPECT_TRUE(prefs->contains("refreshInterval"));
    prefs->setInt("autoRefreshEnabled", 1);
    EXPECT_EQ(prefs->boolValue("autoRefreshEnabled"), std::nullopt);
    EXPECT_EQ(prefs->stringValue("missing"), std::nullopt);
    EXPECT_FALSE(prefs->contains("missing"));
}

TEST(Preferences, DefaultsAnswerUntilAValueIsStored)
{
    TempPreferences prefs;
    prefs->registerDefaults({{"globalHotkey", QString("2048:49")}});
    EXPECT_EQ(prefs->stringValue("globalHotkey"), QString("2048:49"));
    EXPECT_FALSE(prefs->contains("globalHotkey"));
    prefs->setString("globalHotkey", "");
    EXPECT_EQ(prefs->stringValue("globalHotkey"), QString(""));
}

TEST(Preferences, AnnouncesEveryWriteByKey)
{
    TempPreferences prefs;
    QSignalSpy spy(prefs.preferences.get(), &Preferences::changed);
    prefs->setBool("a", true);
    prefs->setBool("a", true);
    prefs->setInt("a", 1);
    prefs->remove("a");
    prefs->remove("a");
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).toString(), "a");
}

TEST(Preferences, AMalformedFileReadsAsEmpty)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("preferences.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"a": {"type": "int", "value": "x"}, "b": {"type": "bool", "value": true}, "c": 3})");
    file.close();
    Preferences prefs(dir.filePath("preferences.json"));
    EXPECT_FALSE(prefs.contains("a"));
    EXPECT_EQ(prefs.boolValue("b"), true);
    EXPECT_FALSE(prefs.contains("c"));
}
