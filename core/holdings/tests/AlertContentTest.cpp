#include "core/holdings/AlertContent.h"

#include <gtest/gtest.h>

#include <limits>

using namespace lkx::holdings;

namespace {

const auto& content = AlertContent::shared();
const auto& rules = AlertTriggerRules::shared();
constexpr auto none = std::nullopt;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(AlertContent, TypeTable)
{
    struct Case {
        const char* key;
        const char* name;
        const char* unit;
        double threshold;
    } cases[] = {
        {"profit", "盈利提醒", "金额（元）", 500.0},
        {"loss", "亏损提醒", "金额（元）", 500.0},
        {"gainRate", "涨幅提醒", "百分比（%）", 3.0},
        {"lossRate", "跌幅提醒", "百分比（%）", 3.0},
        {"nav", "净值提醒", "净值/价格", 1.0},
        {"Profit", "提醒", "", 0.0},
        {"", "提醒", "", 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(content.displayName(c.key), c.name) << c.key;
        EXPECT_EQ(content.unitHint(c.key), c.unit) << c.key;
        EXPECT_EQ(content.defaultThreshold(c.key), c.threshold) << c.key;
    }
}

TEST(AlertContent, NotificationBodies)
{
    struct Case {
        const char* key;
        double threshold;
        std::optional<double> profit;
        std::optional<double> rate;
        std::optional<double> price;
        const char* body;
    } cases[] = {
        {"profit", 500, 623.456, none, none, "「示例基金」当前收益 +623.46 元（阈值 500.00）"},
        {"loss", 500, -812.5, none, none, "「示例基金」当前收益 -812.50 元（阈值 500.00）"},
        {"profit", 500, 0.0, none, none, "「示例基金」当前收益 0.00 元（阈值 500.00）"},
        {"profit", 500, none, 3.0, 1.0, "「示例基金」当前收益 -- 元（阈值 500.00）"},
        {"gainRate", 3, none, 3.456, none, "「示例基金」当前涨跌幅 +3.46%（阈值 3.00）"},
        {"lossRate", 3, none, -3.2, none, "「示例基金」当前涨跌幅 -3.20%（阈值 3.00）"},
        {"gainRate", 3, 10.0, none, none, "「示例基金」当前涨跌幅 --%（阈值 3.00）"},
        {"nav", 1.2, none, none, 1.23456, "「示例基金」当前净值/价格 1.2346（目标 1.20）"},
        {"nav", 1.2, none, none, none, "「示例基金」当前净值/价格 --（目标 1.20）"},
        {"other", 1, 1.0, 1.0, 1.0, "「示例基金」提醒"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(content.notificationBody(c.key, "示例基金", c.threshold, c.profit, c.rate, c.price), c.body);
}

// One broken quote must not stop the alert loop: figures that are not finite are left out.
TEST(AlertContent, NonFiniteFiguresNeverThrow)
{
    EXPECT_EQ(content.notificationBody("profit", "示例基金", 500, kNaN, none, none),
              "「示例基金」当前收益 -- 元（阈值 500.00）");
    EXPECT_EQ(content.notificationBody("gainRate", "示例基金", 3, none, kInf, none),
              "「示例基金」当前涨跌幅 --%（阈值 3.00）");
    EXPECT_EQ(content.notificationBody("nav", "示例基金", kNaN, none, none, -kInf),
              "「示例基金」当前净值/价格 --（目标 --）");
}

TEST(AlertContent, NamesStayData)
{
    EXPECT_EQ(content.notificationBody("other", "<b>A&B</b>\n", 0, none, none, none), "「<b>A&B</b>\n」提醒");
}

TEST(AlertContent, FormatFixed)
{
    struct Case {
        double value;
        int decimals;
        std::optional<std::string> text;
    } cases[] = {
        {0.125, 2, "0.13"},
        {-0.125, 2, "-0.13"},
        {-0.004, 2, "-0.00"},
        {1.005, 2, "1.00"},
        {7.0, 4, "7.0000"},
        {1.23456, 4, "1.2346"},
        {0.0, 2, "0.00"},
        {-0.0, 2, "0.00"},
        {123456.5, 2, "123456.50"},
        {1e300, 2, "92233720368547758.07"},
        {-1e300, 4, "-922337203685477.5807"},
        {kNaN, 2, none},
        {kInf, 2, none},
        {-kInf, 4, none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(content.formatFixed(c.value, c.decimals), c.text) << c.value;
}

TEST(AlertTriggerRules, Thresholds)
{
    struct Case {
        const char* key;
        double threshold;
        std::optional<double> profit;
        std::optional<double> rate;
        std::optional<double> price;
        std::optional<double> base;
        std::optional<bool> fires;
    } cases[] = {
        {"profit", 500, 500.0, none, none, none, true},  {"profit", 500, 499.99, none, none, none, false},
        {"profit", 500, none, 10.0, 1.0, 1.0, none},     {"loss", 500, -500.0, none, none, none, true},
        {"loss", 500, -499.99, none, none, none, false}, {"gainRate", 3, none, 3.0, none, none, true},
        {"gainRate", 3, 1000.0, none, none, none, none}, {"lossRate", 3, none, -3.0, none, none, true},
        {"lossRate", 3, none, -2.9, none, none, false},  {"nav", 1.2, none, none, 1.2, 1.0, true},
        {"nav", 1.2, none, none, 1.19, 1.0, false},      {"nav", 1.2, none, none, 1.2, 1.5, true},
        {"nav", 1.2, none, none, 1.21, 1.5, false},      {"nav", 1.2, none, none, 1.2, 1.2, false},
        {"nav", 1.2, none, none, 1.3, none, none},       {"profit", kNaN, 1.0, none, none, none, false},
        {"gainRate", 3, none, kNaN, none, none, false},  {"Profit", 500, 600.0, none, none, none, none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rules.isTriggered(c.key, c.threshold, c.profit, c.rate, c.price, c.base), c.fires)
            << c.key << " " << c.threshold;
}

} // namespace
