#include "marketdata/model/FundType.h"

#include <gtest/gtest.h>

using namespace lkx::marketdata::model;

TEST(ListedFundClassifier, CodesAndSecids)
{
    const struct {
        const char* raw;
        std::optional<std::string> code;
        std::optional<std::string> secid;
    } cases[] = {
        {" 510300\u3000", "510300", "1.510300"},
        {"159915", "159915", "0.159915"},
        {"1.510300", "510300", "1.510300"},
        {"0.159915", "159915", "0.159915"},
        {"0.510300", {}, {}}, // market digit against the prefix's market
        {"2.510300", {}, {}},
        {"519001", {}, {}},
        {"1.519001", {}, {}},
        {"500001", "500001", "1.500001"},
        {"520001", "520001", "1.520001"},
        {"560001", "560001", "1.560001"},
        {"588000", "588000", "1.588000"},
        {"161725", "161725", "0.161725"},
        {"184801", "184801", "0.184801"},
        {"000001", {}, {}},
        {"600000", {}, {}},
        {"110011", {}, {}},
        {"51030", {}, {}},
        {"5103000", {}, {}},
        {"51030A", {}, {}},
        {"", {}, {}},
        {" \t", {}, {}},
        {"５１０３００", {}, {}}, // full-width digits pass the digit test but match no prefix
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ListedFundClassifier::normalizeListedFundCode(c.raw), c.code) << c.raw;
        EXPECT_EQ(ListedFundClassifier::listedFundSecid(c.raw), c.secid) << c.raw;
        EXPECT_EQ(ListedFundClassifier::hasListedFundCapability(c.raw), c.code.has_value()) << c.raw;
    }
}

TEST(ListedFundClassifier, AuthoritativeTypeDecisionTable)
{
    using T = ListedFundType;
    const struct {
        const char* code;
        ListedFundAuthority authority;
        ListedFundType expected;
    } cases[] = {
        {"510300", {"1", {}, "货币型", {}}, T::MONEY_WEALTH},
        {"510300", {{}, {}, "短期理财债券", "004"}, T::MONEY_WEALTH},
        {"508000", {"1", {}, "公募reits", {}}, T::REIT},
        {"510300", {"1", "1", "", ""}, T::UNKNOWN},
        {"510300", {"1", "1", " -- ", {}}, T::UNKNOWN},
        {"510300", {"1", {}, "--", "000"}, T::PURE_ETF},
        {"510300", {" 1 ", "2", "指数型", {}}, T::PURE_ETF},
        {"161725", {"0", "2", "指数型", {}}, T::LOF},
        {"161725", {{}, " 1", "指数型", {}}, T::LOF},
        {"161725", {{}, "3", "混合型", {}}, T::OTHER},
        {"000001", {"1", {}, "混合型", {}}, T::UNKNOWN},
        {"000001", {{}, "2", "混合型", {}}, T::UNKNOWN},
        {"000001", {{}, {}, "混合型", {}}, T::OTHER},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListedFundClassifier::resolveAuthoritativeType(c.code, c.authority), c.expected)
            << c.code << " " << c.authority;
}

TEST(FundTypeClassifier, RegularInvestmentSupport)
{
    using O = FundTypeReferenceOutcome;
    const FundTypeReference closedEnd{.code = "161725", .typeLabel = "封闭式"};
    const FundTypeReference open{.code = "161725", .typeLabel = "指数型"};
    EXPECT_EQ(FundTypeClassifier::classify("161725", ListedFundType::LOF, closedEnd), O(O::Unsupported{closedEnd, {}}));
    EXPECT_EQ(FundTypeClassifier::classify("161725", ListedFundType::UNKNOWN, closedEnd),
              O(O::Unsupported{closedEnd, {}}));
    EXPECT_EQ(FundTypeClassifier::classify(" 510300 ", ListedFundType::PURE_ETF, std::nullopt),
              O(O::Unsupported{FundTypeReference{.code = "510300"}, {}}));
    EXPECT_EQ(FundTypeClassifier::classify("508000", ListedFundType::REIT, open), O(O::Unsupported{open, {}}));
    EXPECT_EQ(FundTypeClassifier::classify("161725", ListedFundType::LOF, open), O(O::Supported{open}));
    EXPECT_EQ(FundTypeClassifier::classify("000001", ListedFundType::OTHER, std::nullopt), O(O::Unknown{}));
    EXPECT_EQ(FundTypeClassifier::classify("000001", ListedFundType::UNKNOWN, open), O(O::Unknown{}));
    EXPECT_EQ(O(O::Unknown{}).toString(), "Unknown");
    EXPECT_EQ(ListedFundTypeResolution(ListedFundTypeResolution::FetchFailed{"超时"}).toString(),
              "FetchFailed(message=超时)");
}

TEST(FundConfirmationTiming, Lags)
{
    EXPECT_EQ(FundConfirmationTiming::lagTradingDays(11, "007"), 2);
    EXPECT_EQ(FundConfirmationTiming::lagTradingDays(10, "007"), 10);
    EXPECT_EQ(FundConfirmationTiming::lagTradingDays(0, std::nullopt), 1);
    EXPECT_EQ(FundConfirmationTiming::lagTradingDays(-3, std::nullopt), 1);
    EXPECT_EQ(FundConfirmationTiming::kindOf(" 007 "), FundConfirmationKind::QDII);
    EXPECT_EQ(FundConfirmationTiming::kindOf("7"), FundConfirmationKind::STANDARD);
    EXPECT_EQ(FundConfirmationTiming::kindOf(std::nullopt), FundConfirmationKind::STANDARD);
    EXPECT_EQ(FundConfirmationTiming::lagTradingDays(std::optional<FundTypeReference>{}), 1);
    EXPECT_EQ(FundConfirmationTiming::lagTradingDays(
                  std::optional<FundTypeReference>{FundTypeReference{.code = "1", .typeCode = "007"}}),
              2);
    EXPECT_EQ(FundConfirmationTiming::lagTradingDays(std::optional<FundTypeReference>{
                  FundTypeReference{.code = "1", .subscriptionConfirmationLagTradingDays = 3}}),
              3);
}

TEST(FundTypeReference, RiskLabels)
{
    const char* labels[] = {"低风险", "中低风险", "中风险", "中高风险", "高风险"};
    const auto labelOf = [](std::optional<std::int32_t> level) {
        FundTypeReference r;
        r.riskLevel = level;
        return r.riskLabel();
    };
    for (int level = 1; level <= 5; ++level)
        EXPECT_EQ(labelOf(level), labels[level - 1]);
    EXPECT_FALSE(labelOf(0));
    EXPECT_FALSE(labelOf(6));
    EXPECT_FALSE(FundTypeReference{.code = "1"}.riskLabel());
}
