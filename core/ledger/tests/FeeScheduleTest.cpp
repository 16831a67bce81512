#include "core/ledger/FeeSchedule.h"

#include "core/common/Json.h"

#include <gtest/gtest.h>

using namespace lkx::ledger;
using lkx::common::enumValues;
using lkx::common::fromJsonText;
using lkx::common::JsonDecodeError;
using lkx::common::JsonWriteOptions;
using lkx::common::toJsonText;

namespace {

template <class R> std::string decodeError(std::string_view json)
{
    try {
        (void)fromJsonText<R>(json);
    } catch (const JsonDecodeError& e) {
        return e.what();
    }
    return "";
}

FeeSchedule fullSchedule()
{
    FeeSchedule s{.fundCode = "000001", .purchaseFeeRate = 0.15, .purchaseSourceFeeRate = 1.5};
    s.purchaseRules = {{0.0, 1'000'000.0, 1.5, 0.15, std::nullopt},
                       {1'000'000.0, std::nullopt, std::nullopt, std::nullopt, 1000.0}};
    s.redemptionRules = {{0, 7, 1.5, std::nullopt}, {7, 365, 0.5, std::nullopt}, {365, std::nullopt, 0.0, 5.0}};
    return s;
}

} // namespace

TEST(FeeSchedule, JsonRoundTripKeepsEveryFieldAndBandOrder)
{
    FeeScheduleFetchResult r{fullSchedule(), "tiantian", 1'700'000'000'000, FeeScheduleCacheState::CACHED, 3};
    const auto text = toJsonText(r);
    EXPECT_EQ(text.rfind(R"({"schedule":{"fundCode":"000001","purchaseFeeRate":0.15,)", 0), 0u) << text;
    EXPECT_NE(text.find(R"("cacheState":"CACHED","providerVersion":3})"), std::string::npos) << text;
    EXPECT_EQ(fromJsonText<FeeScheduleFetchResult>(text), r);

    auto swapped = r;
    std::swap(swapped.schedule.redemptionRules[0], swapped.schedule.redemptionRules[1]);
    EXPECT_NE(swapped, r);
}

TEST(FeeSchedule, DefaultsAreLeftOutAndReadBack)
{
    const auto onlyCode = fromJsonText<FeeSchedule>(R"({"fundCode":"000001"})");
    EXPECT_EQ(onlyCode, FeeSchedule{.fundCode = "000001"});
    EXPECT_EQ(toJsonText(onlyCode), R"({"fundCode":"000001"})");

    PurchaseFeeRule band{.minAmount = 0.0, .discountedPercent = 0.15};
    EXPECT_EQ(toJsonText(band), R"({"minAmount":0.0,"discountedPercent":0.15})");

    const auto bare = fromJsonText<FeeScheduleFetchResult>(R"({"schedule":{"fundCode":"1"}})");
    EXPECT_EQ(bare.cacheState, FeeScheduleCacheState::UNAVAILABLE);
    EXPECT_EQ(bare.providerVersion, 0);
    EXPECT_EQ(toJsonText(bare), R"({"schedule":{"fundCode":"1"}})");

    // Written with defaults, absent values become null and read back as absent.
    const auto all = toJsonText(PurchaseFeeRule{.minAmount = 10.0}, JsonWriteOptions{.encodeDefaults = true});
    EXPECT_EQ(all,
              R"({"minAmount":10.0,"maxAmount":null,"sourcePercent":null,"discountedPercent":null,"fixedFee":null})");
    EXPECT_EQ(fromJsonText<PurchaseFeeRule>(all), PurchaseFeeRule{.minAmount = 10.0});
}

TEST(FeeSchedule, UnavailableResult)
{
    const auto r = FeeScheduleFetchResult::unavailable("110022", 1);
    EXPECT_FALSE(r.hasUsableData());
    EXPECT_EQ(toJsonText(r), R"({"schedule":{"fundCode":"110022"},"providerVersion":1})");
    EXPECT_EQ(r.schedule, FeeSchedule{.fundCode = "110022"});
    EXPECT_FALSE(r.source.has_value());
    EXPECT_FALSE(r.fetchedAtEpochMillis.has_value());

    FeeScheduleFetchResult live{.schedule = {.fundCode = "110022"}, .cacheState = FeeScheduleCacheState::LIVE};
    EXPECT_TRUE(live.hasUsableData());
    EXPECT_TRUE((FeeScheduleFetchResult{.cacheState = FeeScheduleCacheState::CACHED}.hasUsableData()));

    const auto states = enumValues<FeeScheduleCacheState>();
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[0], FeeScheduleCacheState::LIVE);
    EXPECT_EQ(states[2], FeeScheduleCacheState::UNAVAILABLE);
}

TEST(FeeSchedule, MalformedObjectsAreRefused)
{
    EXPECT_NE(decodeError<PurchaseFeeRule>(R"({"maxAmount":5.0})").find("minAmount"), std::string::npos);
    EXPECT_NE(decodeError<RedemptionFeeRule>(R"({"percent":0.5})").find("minHoldingDays"), std::string::npos);
    EXPECT_NE(
        decodeError<FeeSchedule>(R"({"fundCode":"1","redemptionRules":[{"percent":0.5}]})").find("minHoldingDays"),
        std::string::npos);
    EXPECT_NE(decodeError<FeeScheduleFetchResult>(R"({"cacheState":"LIVE"})").find("schedule"), std::string::npos);

    struct Case {
        const char* json;
    } refused[] = {
        {R"({"schedule":{"fundCode":"1"},"cacheState":"STALE"})"},
        {R"({"schedule":{"fundCode":"1"},"cacheState":null})"},
        {R"({"schedule":{"fundCode":"1"},"providerVersion":null})"},
        {R"({"schedule":{"fundCode":"1","purchaseRules":null}})"},
        {R"({"schedule":{"fundCode":null}})"},
        {R"({"schedule":{"fundCode":"1"},"providerVersion":3000000000})"},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(decodeError<FeeScheduleFetchResult>(c.json).empty()) << c.json;

    // Nulls are fine for the optional fields.
    const auto nulls = fromJsonText<FeeScheduleFetchResult>(
        R"({"schedule":{"fundCode":"1","purchaseFeeRate":null,"purchaseSourceFeeRate":null},"source":null,)"
        R"("fetchedAtEpochMillis":null})");
    EXPECT_EQ(nulls, FeeScheduleFetchResult{.schedule = {.fundCode = "1"}});
    const auto band =
        fromJsonText<RedemptionFeeRule>(R"({"minHoldingDays":7,"maxHoldingDays":null,"percent":null,"fixedFee":null})");
    EXPECT_EQ(band, RedemptionFeeRule{.minHoldingDays = 7});
}
