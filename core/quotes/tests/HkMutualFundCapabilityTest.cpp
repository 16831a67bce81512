#include "core/quotes/HkMutualFundCapability.h"

#include "core/quotes/EnumValueOf.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace lkx::quotes;

TEST(HkMutualFundCandidate, RecognisesSixCharacterCodesBeginning968)
{
    EXPECT_TRUE(HkMutualFundCandidate::isCandidate(" 968001\u3000"));
    EXPECT_TRUE(HkMutualFundCandidate::isCandidate("968０１２"));
    EXPECT_FALSE(HkMutualFundCandidate::isCandidate("96800A"));
    EXPECT_FALSE(HkMutualFundCandidate::isCandidate("96800"));
    EXPECT_FALSE(HkMutualFundCandidate::isCandidate("9680011"));
    EXPECT_FALSE(HkMutualFundCandidate::isCandidate("969001"));
    EXPECT_FALSE(HkMutualFundCandidate::isCandidate(""));
    EXPECT_EQ(HkMutualFundCandidate::normalize("  968001 "), "968001");
}

TEST(HkFundCurrency, ReadsWholeWordsAfterTrimAndUpperCase)
{
    const struct {
        std::optional<std::string_view> raw;
        HkFundCurrency expected;
    } cases[] = {
        {" rmb ", HkFundCurrency::CNY},       {"元", HkFundCurrency::CNY},
        {"人民币", HkFundCurrency::CNY},      {"cny", HkFundCurrency::CNY},
        {"港币", HkFundCurrency::HKD},        {"港元", HkFundCurrency::HKD},
        {"hkd", HkFundCurrency::HKD},         {"美元", HkFundCurrency::USD},
        {"Usd", HkFundCurrency::USD},         {"人民币份额", HkFundCurrency::OTHER},
        {"EUR", HkFundCurrency::OTHER},       {"", HkFundCurrency::UNKNOWN},
        {" \u3000", HkFundCurrency::UNKNOWN}, {std::nullopt, HkFundCurrency::UNKNOWN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hkFundCurrencyFromRaw(c.raw), c.expected) << (c.raw ? *c.raw : "<absent>");

    EXPECT_EQ(toCapability(HkFundCurrency::CNY), HkFundCurrencyCapability::SUPPORTED_CNY);
    EXPECT_EQ(toCapability(HkFundCurrency::HKD), HkFundCurrencyCapability::UNSUPPORTED_FOREIGN);
    EXPECT_EQ(toCapability(HkFundCurrency::OTHER), HkFundCurrencyCapability::UNSUPPORTED_FOREIGN);
    EXPECT_EQ(toCapability(HkFundCurrency::UNKNOWN), HkFundCurrencyCapability::UNKNOWN);

    EXPECT_EQ(enumValueOf<HkFundCurrency>("HKD"), HkFundCurrency::HKD);
    EXPECT_THROW(enumValueOf<HkFundCurrency>("hkd"), std::invalid_argument);
}

// The complete decision table: one row per action group, one column per situation.
TEST(HkMutualFundCapability, DecisionTable)
{
    using A = HkFundAction;
    using I = HkFundIdentityState;
    using C = HkFundCurrency;
    using E = HkFundEvidenceState;
    using V = HkFundActionVerdict;

    struct Column {
        I identity;
        C currency;
        E evidence;
    };
    // NOT_CANDIDATE, CANDIDATE_UNVERIFIED, FETCH_FAILED, VERIFIED_NOT, CONFLICT, then verified with
    // CNY fresh / stale / absent, HKD, USD, OTHER, UNKNOWN.
    const Column columns[] = {
        {I::NOT_CANDIDATE, C::CNY, E::FRESH},
        {I::CANDIDATE_UNVERIFIED, C::CNY, E::FRESH},
        {I::FETCH_FAILED, C::UNKNOWN, E::ABSENT},
        {I::VERIFIED_NOT_HK_MUTUAL_FUND, C::HKD, E::FRESH},
        {I::CONFLICT, C::CNY, E::FRESH},
        {I::VERIFIED_HK_MUTUAL_FUND, C::CNY, E::FRESH},
        {I::VERIFIED_HK_MUTUAL_FUND, C::CNY, E::STALE},
        {I::VERIFIED_HK_MUTUAL_FUND, C::CNY, E::ABSENT},
        {I::VERIFIED_HK_MUTUAL_FUND, C::HKD, E::ABSENT},
        {I::VERIFIED_HK_MUTUAL_FUND, C::USD, E::STALE},
        {I::VERIFIED_HK_MUTUAL_FUND, C::OTHER, E::FRESH},
        {I::VERIFIED_HK_MUTUAL_FUND, C::UNKNOWN, E::FRESH},
    };
    constexpr V NA = V::NOT_APPLICABLE, R = V::RETRY_AFTER_PROBE, F = V::FALLBACK_TO_NORMAL_FUND, X = V::DENY_CONFLICT,
                OK = V::ALLOW, D = V::DENY_FOREIGN_CURRENCY;
    struct Row {
        std::vector<A> actions;
        std::vector<V> verdicts;
    };
    const Row rows[] = {
        {{A::SEARCH_LABEL}, {NA, R, R, F, X, OK, OK, OK, OK, OK, OK, OK}},
        {{A::ADD_WATCH, A::RECORD_EXISTING_HOLDING, A::FIRST_BUY, A::BUY_MORE, A::REGULAR_INVESTMENT},
         {NA, R, R, F, X, OK, R, R, D, D, D, R}},
        {{A::SELL_PARTIAL, A::SELL_ALL, A::CONFIRM_DRAFT, A::CNY_AGGREGATION}, {NA, R, R, F, X, OK, OK, R, D, D, D, R}},
        {{A::CANCEL_DRAFT, A::EXPORT, A::REMOVE}, {NA, OK, OK, OK, OK, OK, OK, OK, OK, OK, OK, OK}},
    };
    std::size_t covered = 0;
    for (const auto& row : rows) {
        for (A action : row.actions) {
            ++covered;
            for (std::size_t i = 0; i < std::size(columns); ++i) {
                const auto& c = columns[i];
                EXPECT_EQ(HkMutualFundCapability::decision(action, c.identity, c.currency, c.evidence), row.verdicts[i])
                    << action << " / " << c.identity << " " << c.currency << " " << c.evidence;
            }
        }
    }
    EXPECT_EQ(covered, lkx::common::enumValues<A>().size());
}
