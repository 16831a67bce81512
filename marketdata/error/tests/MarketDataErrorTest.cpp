#include "marketdata/error/MarketDataError.h"

#include <gtest/gtest.h>

using lkx::marketdata::error::MarketDataError;

TEST(MarketDataError, MessagesUseTheFullWidthColon)
{
    const MarketDataError::ParseFailed parse("最新净值字段缺失");
    EXPECT_STREQ(parse.what(), "数据解析失败：最新净值字段缺失");
    EXPECT_EQ(parse.context(), "最新净值字段缺失");

    const MarketDataError::CachedQuoteFailure cooling("1.600000");
    EXPECT_STREQ(cooling.what(), "行情暂不可用（冷却中）：1.600000");
    EXPECT_EQ(cooling.providerKey(), "1.600000");

    const MarketDataError::HkFund hk("HK_FUND_DETAIL_UNSUPPORTED", "香港互认基金暂不支持详情");
    EXPECT_STREQ(hk.what(), "HK_FUND_DETAIL_UNSUPPORTED：香港互认基金暂不支持详情");
    EXPECT_EQ(hk.code(), "HK_FUND_DETAIL_UNSUPPORTED");

    try {
        throw MarketDataError::HkFund("HK_FUND_IDENTITY_UNVERIFIED", "身份未核实");
    } catch (const MarketDataError& e) {
        EXPECT_STREQ(e.what(), "HK_FUND_IDENTITY_UNVERIFIED：身份未核实");
    }
}
