#include "core/common/Json.h"
#include "core/holdings/AssetClassAllocationCalculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace lkx::holdings;
using lkx::common::fromJsonText;
using lkx::common::JsonDecodeError;
using lkx::common::toJsonText;

namespace {

const auto& calc = AssetClassAllocationCalculator::shared();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

FundAssetClassInput fund(std::string code, double amount)
{
    FundAssetClassInput f;
    f.code = std::move(code);
    f.amount = amount;
    return f;
}

FundAssetClassInput withAllocation(FundAssetClassInput f, std::optional<double> stock, std::optional<double> bond,
                                   std::optional<double> cash)
{
    f.allocation = AssetAllocationPercent{stock, bond, cash};
    return f;
}

ListedAssetClassInput listed(std::string code, double amount, std::optional<std::string> name)
{
    ListedAssetClassInput l;
    l.code = std::move(code);
    l.amount = amount;
    l.name = std::move(name);
    return l;
}

double bucket(const AssetClassAllocationResult& r, AssetClass k)
{
    return r.buckets.at(static_cast<std::size_t>(k)).amount;
}

// ---- records ---------------------------------------------------------------

TEST(AssetClassRecords, DecodeFillsDefaultsOfMissingMembers)
{
    const auto f = fromJsonText<FundAssetClassInput>(R"({"code":"000001","amount":12.5})");
    EXPECT_EQ(f.code, "000001");
    EXPECT_EQ(f.amount, 12.5);
    EXPECT_TRUE(f.hasValuation);
    EXPECT_FALSE(f.isProfileStale);
    EXPECT_FALSE(f.name || f.typeLabel || f.typeCode || f.indexCode || f.indexName || f.allocation ||
                 f.allocationQuarter);

    const auto input = fromJsonText<AssetClassAllocationInput>("{}");
    EXPECT_TRUE(input.funds.empty());
    EXPECT_TRUE(input.listed.empty());
    EXPECT_EQ(input.cashAmount, 0.0);
    EXPECT_EQ(input.demandDepositAmount, 0.0);
    EXPECT_EQ(input.termDepositAmount, 0.0);

    const auto percent = fromJsonText<AssetAllocationPercent>(R"({"stockPercent":null})");
    EXPECT_EQ(percent, AssetAllocationPercent{});
}

TEST(AssetClassRecords, ResultNeedsItsCountsButNotItsLists)
{
    const std::string required = R"("buckets":[],"totalAmount":0,"penetratedAmount":0,"estimatedAmount":0,)"
                                 R"("unclassifiedAmount":0,"valuationMissingCount":0,"fallbackUniqueFundCount":0,)"
                                 R"("normalizedOverflowCount":0)";
    EXPECT_THROW(fromJsonText<AssetClassAllocationResult>("{" + required + "}"), JsonDecodeError);
    const auto r = fromJsonText<AssetClassAllocationResult>("{" + required + R"(,"staleProfileCount":2})");
    EXPECT_EQ(r.staleProfileCount, 2);
    EXPECT_TRUE(r.normalizedOverflowCodes.empty() && r.fallbackFundCodes.empty() && r.contributions.empty());
    EXPECT_FALSE(r.oldestAllocationQuarter || r.newestAllocationQuarter);
}

TEST(AssetClassRecords, JsonRoundTripsAndLeavesOutDefaults)
{
    AssetClassHoldingContribution c{AssetClass::GOLD, "518880", "黄金ETF", 100.0, true};
    EXPECT_EQ(toJsonText(c),
              R"({"assetClass":"GOLD","code":"518880","name":"黄金ETF","amount":100.0,"isListed":true})");
    EXPECT_EQ(fromJsonText<AssetClassHoldingContribution>(toJsonText(c)), c);
    c.isListed = false;
    EXPECT_EQ(toJsonText(c), R"({"assetClass":"GOLD","code":"518880","name":"黄金ETF","amount":100.0})");
    EXPECT_THROW(fromJsonText<AssetClassBucket>(R"({"assetClass":"Gold","amount":1,"fraction":1})"), JsonDecodeError);
}

TEST(AssetClassRecords, ContributionsDifferingOnlyInListedFlagDiffer)
{
    const AssetClassHoldingContribution a{AssetClass::STOCK, "600000", "浦发银行", 1.0, false};
    auto b = a;
    b.isListed = true;
    EXPECT_NE(a, b);
    EXPECT_NE(std::hash<AssetClassHoldingContribution>{}(a), std::hash<AssetClassHoldingContribution>{}(b));
    EXPECT_EQ(
        a.toString(),
        "AssetClassHoldingContribution(assetClass=STOCK, code=600000, name=浦发银行, amount=1.0, isListed=false)");
}

TEST(AssetClassRecords, EnumerationsKeepDeclarationOrder)
{
    const auto classes = lkx::common::enumValues<AssetClass>();
    ASSERT_EQ(classes.size(), 6u);
    EXPECT_EQ(lkx::common::enumName(classes[4]), "DEPOSIT");
    EXPECT_EQ(static_cast<int>(AssetClassificationQuality::NAME_ESTIMATED), 5);
    EXPECT_EQ(lkx::common::enumName(AssetClassificationQuality::UNCLASSIFIED), "UNCLASSIFIED");
}

// ---- classification ----------------------------------------------------------

TEST(FundClassification, NormalizesTypeTextAndNamesMainClass)
{
    EXPECT_EQ(calc.normalizeTypeText(std::nullopt), std::nullopt);
    EXPECT_EQ(calc.normalizeTypeText(" \u3000 "), std::nullopt);
    EXPECT_EQ(calc.normalizeTypeText("\u3000混合型 \t\n 偏股\u3000"), "混合型 偏股");
    EXPECT_EQ(calc.mainClass(std::nullopt), AssetClass::OTHER);
    EXPECT_EQ(calc.mainClass("债券型-混合债"), AssetClass::BOND); // bond wins over "混合"
    EXPECT_EQ(calc.mainClass("固收+"), AssetClass::BOND);
    EXPECT_EQ(calc.mainClass("指数型-股票"), AssetClass::STOCK);
    EXPECT_EQ(calc.mainClass("QDII"), AssetClass::OTHER);
}

TEST(FundClassification, RulesInOrder)
{
    struct Case {
        const char* what;
        FundAssetClassInput input;
        FundClassification expected;
    };
    auto f = [](auto&& mutate) {
        FundAssetClassInput in = fund("000001", 1000.0);
        mutate(in);
        return in;
    };
    const auto gold = ExactClassification{AssetClass::GOLD};
    const auto other = ExactClassification{AssetClass::OTHER};
    const Case cases[] = {
        {"gold contract code, trimmed and upper-cased", f([](auto& in) { in.indexCode = " au9999\u3000"; }), gold},
        {"SHAU", f([](auto& in) { in.indexCode = "SHAU"; }), gold},
        {"silver contract", f([](auto& in) { in.indexCode = "ag(t+d)"; }), other},
        {"gold index name", f([](auto& in) { in.indexName = "上海金集中定价"; }), gold},
        {"platinum index name", f([](auto& in) { in.indexName = "铂金指数"; }), other},
        {"gold in type label", f([](auto& in) { in.typeLabel = "商品型-黄金"; }), gold},
        {"gold name without type", f([](auto& in) { in.name = "华安黄金易"; }), gold},
        {"gold name, stock type, allocation", f([](auto& in) {
             in.name = "黄金股票基金";
             in.typeLabel = "股票型";
             in.allocation = AssetAllocationPercent{90.0, std::nullopt, 10.0};
         }),
         PenetratedClassification{0.9, 0.0, 0.1, 0.0, AssetClass::STOCK, AssetClassificationQuality::PARTIAL_ALLOCATION,
                                  std::nullopt}},
        {"money before bond", f([](auto& in) { in.typeLabel = "货币型 债券"; }), ExactClassification{AssetClass::CASH}},
        {"cash management", f([](auto& in) { in.typeLabel = "现金管理"; }), ExactClassification{AssetClass::CASH}},
        {"commodity ignores allocation", f([](auto& in) {
             in.typeLabel = "商品型";
             in.allocation = AssetAllocationPercent{50.0, 50.0, 0.0};
         }),
         other},
        {"type estimate", f([](auto& in) { in.typeLabel = "债券型"; }), EstimatedClassification{AssetClass::BOND}},
        {"label without keyword", f([](auto& in) { in.typeLabel = "QDII"; }),
         EstimatedClassification{AssetClass::OTHER}},
        {"blank label", f([](auto& in) { in.typeLabel = "  "; }), Unclassified{}},
        {"nothing at all", f([](auto&) {}), Unclassified{}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(calc.classifyFund(c.input), c.expected) << c.what << ": " << toString(calc.classifyFund(c.input));
}

TEST(FundClassification, PenetrationReadsThePercentages)
{
    struct Case {
        const char* what;
        AssetAllocationPercent allocation;
        std::optional<PenetratedClassification> expected; // absent: not penetrated
    };
    using Q = AssetClassificationQuality;
    const Case cases[] = {
        {"partial",
         {60.0, 30.0, std::nullopt},
         PenetratedClassification{0.6, 0.3, 0.0, 1.0 - 0.9, AssetClass::STOCK, Q::PARTIAL_ALLOCATION, "2024Q4"}},
        {"overflow",
         {80.0, 30.0, 5.0},
         PenetratedClassification{80.0 / 115.0, 30.0 / 115.0, 5.0 / 115.0, 0.0, AssetClass::STOCK,
                                  Q::NORMALIZED_OVERFLOW, "2024Q4"}},
        {"just above 100 without overflow",
         {50.0, 50.00005, 0.0},
         PenetratedClassification{0.5, 50.00005 / 100.0, 0.0, 0.0, AssetClass::STOCK, Q::PENETRATED, "2024Q4"}},
        {"all zero", {0.0, 0.0, 0.0}, std::nullopt},
        {"negative", {-1.0, 50.0, 50.0}, std::nullopt},
        {"not finite", {std::nullopt, kNaN, 10.0}, std::nullopt},
        {"none present", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto in = fund("000001", 100.0);
        in.typeLabel = "混合型";
        in.allocation = c.allocation;
        in.allocationQuarter = " 2024Q4 ";
        const auto got = calc.classifyFund(in);
        if (c.expected)
            EXPECT_EQ(got, FundClassification(*c.expected)) << c.what << ": " << toString(got);
        else
            EXPECT_EQ(got, FundClassification(EstimatedClassification{AssetClass::STOCK})) << c.what;
    }

    auto blankQuarter = withAllocation(fund("1", 1.0), 100.0, 0.0, 0.0);
    blankQuarter.allocationQuarter = "   ";
    const auto got = std::get<PenetratedClassification>(calc.classifyFund(blankQuarter));
    EXPECT_EQ(got.allocationQuarter, std::nullopt);
    EXPECT_EQ(got.remainderClass, AssetClass::OTHER);
    EXPECT_EQ(toString(Unclassified{}), "Unclassified");
    EXPECT_EQ(toString(ExactClassification{AssetClass::GOLD}), "Exact(assetClass=GOLD)");
}

// ---- calculator ----------------------------------------------------------------

TEST(AssetClassAllocation, EmptyInputGivesSixZeroBuckets)
{
    const auto r = calc.calculate({});
    ASSERT_EQ(r.buckets.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(r.buckets[i], (AssetClassBucket{static_cast<AssetClass>(i), 0.0, 0.0}));
    EXPECT_EQ(r.totalAmount, 0.0);
    EXPECT_EQ(r.valuationMissingCount + r.fallbackUniqueFundCount + r.normalizedOverflowCount + r.staleProfileCount, 0);
    EXPECT_TRUE(r.contributions.empty());
    EXPECT_FALSE(r.oldestAllocationQuarter);
}

TEST(AssetClassAllocation, CashAndDepositsGoToTheirClasses)
{
    AssetClassAllocationInput in;
    in.cashAmount = 100.0;
    in.demandDepositAmount = 30.0;
    in.termDepositAmount = 70.0;
    const auto r = calc.calculate(in);
    EXPECT_EQ(bucket(r, AssetClass::CASH), 100.0);
    EXPECT_EQ(bucket(r, AssetClass::DEPOSIT), 100.0);
    EXPECT_EQ(r.buckets[3].fraction, 0.5);
    EXPECT_EQ(r.totalAmount, 200.0);
    const std::vector<AssetClassHoldingContribution> expected = {
        {AssetClass::CASH, "", "账户可用余额", 100.0, false},
        {AssetClass::DEPOSIT, "", "活期存款", 30.0, false},
        {AssetClass::DEPOSIT, "", "定期存款本金", 70.0, false}};
    EXPECT_EQ(r.contributions, expected);

    in = {};
    in.cashAmount = 100.0;
    const auto cashOnly = calc.calculate(in);
    EXPECT_EQ(cashOnly.buckets[3], (AssetClassBucket{AssetClass::CASH, 100.0, 1.0}));
}

TEST(AssetClassAllocation, BadAmountsCountAsZero)
{
    AssetClassAllocationInput in;
    in.cashAmount = -10.0;
    in.funds = {fund("A", kNaN), fund("B", -5.0), fund("C", kInf)};
    in.funds[1].indexCode = "AU9999";
    in.listed = {listed("600000", -1.0, "浦发银行")};
    const auto r = calc.calculate(in);
    EXPECT_EQ(r.totalAmount, 0.0);
    // No cash contribution; the funds and the listed holding still contribute zeros.
    ASSERT_EQ(r.contributions.size(), 4u);
    EXPECT_EQ(r.contributions[1], (AssetClassHoldingContribution{AssetClass::GOLD, "B", "B", 0.0, false}));
    EXPECT_EQ(r.fallbackFundCodes, (std::vector<std::string>{"A", "C"}));
}

TEST(AssetClassAllocation, PenetratedFundMergesItsContributions)
{
    AssetClassAllocationInput in;
    auto f = withAllocation(fund("000001", 1000.0), 50.0, 25.0, std::nullopt);
    f.typeLabel = "混合型";
    f.name = "示例混合";
    in.funds = {f};
    const auto r = calc.calculate(in);
    EXPECT_EQ(bucket(r, AssetClass::STOCK), 750.0);
    EXPECT_EQ(bucket(r, AssetClass::BOND), 250.0);
    EXPECT_EQ(bucket(r, AssetClass::CASH), 0.0);
    EXPECT_EQ(r.penetratedAmount, 1000.0);
    EXPECT_TRUE(r.normalizedOverflowCodes.empty());
    const std::vector<AssetClassHoldingContribution> expected = {
        {AssetClass::STOCK, "000001", "示例混合", 750.0, false},
        {AssetClass::BOND, "000001", "示例混合", 250.0, false}};
    EXPECT_EQ(r.contributions, expected);
}

TEST(AssetClassAllocation, CodeListsCountEachCodeOnce)
{
    AssetClassAllocationInput in;
    const auto overflow = withAllocation(fund("OVF", 100.0), 64.0, 32.0, 32.0); // sum 128
    auto estimated = fund("EST", 10.0);
    estimated.typeLabel = "债券型";
    estimated.isProfileStale = true;
    auto renamed = estimated;
    renamed.name = "另一个名字";
    auto missing = fund("MISS", 500.0);
    missing.hasValuation = false;
    missing.indexCode = "AU9999";
    in.funds = {overflow, estimated, overflow, renamed, missing};
    const auto r = calc.calculate(in);
    EXPECT_EQ(r.normalizedOverflowCodes, std::vector<std::string>{"OVF"});
    EXPECT_EQ(r.normalizedOverflowCount, 1);
    EXPECT_EQ(r.fallbackFundCodes, std::vector<std::string>{"EST"});
    EXPECT_EQ(r.fallbackUniqueFundCount, 1);
    EXPECT_EQ(r.staleProfileCount, 1);
    EXPECT_EQ(r.valuationMissingCount, 1);
    EXPECT_EQ(bucket(r, AssetClass::GOLD), 500.0);
    EXPECT_EQ(r.estimatedAmount, 20.0);
    EXPECT_EQ(r.penetratedAmount, 200.0);
    // OVF merges (same code and name); EST and its renamed copy stay apart.
    std::vector<std::pair<std::string, double>> contributions;
    for (const auto& c : r.contributions)
        contributions.emplace_back(c.code + "/" + c.name + "/" + std::string(lkx::common::enumName(c.assetClass)),
                                   c.amount);
    const std::vector<std::pair<std::string, double>> expected = {
        {"OVF/OVF/STOCK", 100.0}, {"OVF/OVF/BOND", 50.0},        {"OVF/OVF/CASH", 50.0},
        {"EST/EST/BOND", 10.0},   {"EST/另一个名字/BOND", 10.0}, {"MISS/MISS/GOLD", 500.0}};
    EXPECT_EQ(contributions, expected);
}

TEST(AssetClassAllocation, ListedHoldingsByProfileOrName)
{
    struct Case {
        const char* what;
        ListedAssetClassInput input;
        AssetClass expected;
        bool estimated;
    };
    auto withProfile = [](ListedAssetClassInput l, auto&& mutate) {
        mutate(l);
        return l;
    };
    const Case cases[] = {
        {"plain stock named like a bond", listed("600000", 100.0, "债券大王"), AssetClass::STOCK, false},
        {"gold ETF by name", listed("518880", 100.0, " 黄金etf "), AssetClass::GOLD, true},
        {"bond fund by name", listed("511010", 100.0, "国债ETF"), AssetClass::BOND, true},
        {"money fund by security type",
         withProfile(listed("511990", 100.0, "华宝添益货币"), [](auto& l) { l.securityType = "货币基金"; }),
         AssetClass::CASH, true},
        {"fund-like without keyword", listed("510300", 100.0, "沪深300LOF"), AssetClass::STOCK, true},
        {"profile contract code",
         withProfile(listed("518800", 100.0, "某某"), [](auto& l) { l.fundIndexCode = "AU9999"; }), AssetClass::GOLD,
         false},
        {"profile index of stocks, unclassified",
         withProfile(listed("510050", 100.0, "上证50ETF"), [](auto& l) { l.fundIndexName = "上证50"; }),
         AssetClass::STOCK, false},
        {"profile type estimate",
         withProfile(listed("511260", 100.0, "十年国债ETF"), [](auto& l) { l.fundTypeLabel = "债券型"; }),
         AssetClass::BOND, false},
    };
    for (const auto& c : cases) {
        AssetClassAllocationInput in;
        in.listed = {c.input};
        const auto r = calc.calculate(in);
        EXPECT_EQ(bucket(r, c.expected), 100.0) << c.what;
        EXPECT_EQ(r.estimatedAmount, c.estimated ? 100.0 : 0.0) << c.what;
        EXPECT_EQ(r.penetratedAmount + r.unclassifiedAmount, 0.0) << c.what;
        EXPECT_TRUE(r.fallbackFundCodes.empty()) << c.what;
        ASSERT_EQ(r.contributions.size(), 1u);
        EXPECT_TRUE(r.contributions[0].isListed);
    }
}

TEST(AssetClassAllocation, ListedWithoutValuationIsCountedAndNamedByCode)
{
    AssetClassAllocationInput in;
    auto l = listed("600519", 10.0, "");
    l.hasValuation = false;
    in.listed = {l};
    const auto r = calc.calculate(in);
    EXPECT_EQ(r.valuationMissingCount, 1);
    EXPECT_EQ(r.contributions[0].name, "600519");
}

TEST(AssetClassAllocation, AllocationQuartersSkipBlanks)
{
    AssetClassAllocationInput in;
    auto a = withAllocation(fund("A", 1.0), 100.0, 0.0, 0.0);
    a.allocationQuarter = "2024Q2";
    auto b = withAllocation(fund("B", 1.0), 100.0, 0.0, 0.0);
    b.allocationQuarter = " ";
    auto c = withAllocation(fund("C", 1.0), 100.0, 0.0, 0.0);
    c.allocationQuarter = "2023Q4";
    in.funds = {a, b};
    auto r = calc.calculate(in);
    EXPECT_EQ(r.oldestAllocationQuarter, "2024Q2");
    EXPECT_EQ(r.newestAllocationQuarter, "2024Q2");
    in.funds = {a, b, c};
    r = calc.calculate(in);
    EXPECT_EQ(r.oldestAllocationQuarter, "2023Q4");
    EXPECT_EQ(r.newestAllocationQuarter, "2024Q2");
}

TEST(AssetClassAllocation, TotalsBeyondTheDoubleRangeFail)
{
    AssetClassAllocationInput in;
    in.funds = {fund("A", 1.7e308), fund("B", 1.7e308)};
    in.funds[0].indexCode = in.funds[1].indexCode = "AU9999";
    try {
        calc.calculate(in);
        FAIL() << "no failure";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "asset class bucket must be finite and non-negative");
    }
}

} // namespace
