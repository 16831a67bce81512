#include "core/holdingimport/HoldingImportMatchPolicy.h"

#include <gtest/gtest.h>

using namespace lkx::holdingimport;

namespace {

using Kind = HoldingImportAssetKind;
using Type = HoldingImportMatchType;
using Reason = HoldingImportMatchReason;
using Ids = std::vector<std::string>;

HoldingImportDraft draft(std::optional<std::string> code, std::optional<std::string> name)
{
    HoldingImportDraft d{.pageType = HoldingScreenshotPageType::SINGLE_HOLDING_DETAIL};
    if (code)
        d.assetCode = {.value = code,
                       .confidence = HoldingImportConfidence::VERIFIED,
                       .source = HoldingImportFieldSource::CODE_PATTERN};
    if (name)
        d.assetName = {.value = name,
                       .confidence = HoldingImportConfidence::REVIEW,
                       .source = HoldingImportFieldSource::NAME_PATTERN};
    return d;
}

HoldingImportMatchDecision decision(Type type, Reason reason, std::optional<std::string> selected, Ids ids)
{
    return {.type = type, .reason = reason, .selectedId = std::move(selected), .candidateIds = std::move(ids)};
}

} // namespace

TEST(HoldingImportMatchPolicy, ComparableCodes)
{
    struct Case {
        const char* code;
        const char* expected;
    };
    const Case cases[] = {
        {"1.000001", "000001"},
        {"1", "000001"},
        {"SZ000001x", "000001"},
        {"", "000000"},
        {"abc", "000000"},
        {"1234567", "1234567"},
        {"0.1.510300", "510300"},
        // Digits of other scripts count and stay as they are.
        {"\uFF15\uFF11\uFF10300", "\uFF15\uFF11\uFF10300"},
        {"\u0661\u0662", "0000\u0661\u0662"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HoldingImportMatchPolicy::normalizeCandidateCode(c.code), c.expected) << c.code;
}

TEST(HoldingImportMatchPolicy, DecisionTable)
{
    struct Case {
        const char* what;
        HoldingImportDraft draft;
        std::vector<HoldingImportAssetCandidate> candidates;
        HoldingImportMatchDecision expected;
    };
    const HoldingImportAssetCandidate fundA{"A", Kind::FUND, "000001", "示例成长混合A"};
    const HoldingImportAssetCandidate fundB{"B", Kind::FUND, "000002", "示例价值混合"};
    const HoldingImportAssetCandidate stockC{"C", Kind::STOCK, "0.000001", "示例股份"};
    const HoldingImportAssetCandidate indexI{"I", Kind::INDEX, "1.000001", "示例指数"};
    const Case cases[] = {
        {"no identity despite candidates",
         draft(std::nullopt, std::nullopt),
         {fundA, fundB},
         decision(Type::NO_MATCH, Reason::NO_IDENTITY, std::nullopt, {})},
        {"name of separators only",
         draft(std::nullopt, " ·【】 "),
         {fundA},
         decision(Type::NO_MATCH, Reason::NO_IDENTITY, std::nullopt, {})},
        {"code and no candidates",
         draft("000001", std::nullopt),
         {},
         decision(Type::NO_MATCH, Reason::NO_CANDIDATE, std::nullopt, {})},
        {"secid candidate matches the bare code",
         draft("000001", std::nullopt),
         {{"S", Kind::STOCK, "1.000001", "x"}},
         decision(Type::UNIQUE, Reason::CODE_EXACT, "S", {"S"})},
        {"short candidate code is padded",
         draft("000001", std::nullopt),
         {{"S", Kind::FUND, "1", "x"}},
         decision(Type::UNIQUE, Reason::CODE_EXACT, "S", {"S"})},
        {"code without digits is 000000",
         draft("ABC", std::nullopt),
         {{"Z", Kind::FUND, "000000", "z"}, fundA},
         decision(Type::UNIQUE, Reason::CODE_EXACT, "Z", {"Z"})},
        {"seven digits do not match their last six",
         draft("000001", std::nullopt),
         {{"L", Kind::FUND, "1000001", "l"}},
         decision(Type::NO_MATCH, Reason::NO_CANDIDATE, std::nullopt, {"L"})},
        {"index alone is never listed",
         draft("000001", std::nullopt),
         {indexI},
         decision(Type::NO_MATCH, Reason::NO_CANDIDATE, std::nullopt, {})},
        {"repeated id counts once",
         draft("000001", std::nullopt),
         {fundA, {"A", Kind::STOCK, "000001", "copy"}},
         decision(Type::UNIQUE, Reason::CODE_EXACT, "A", {"A"})},
        {"fund and stock share a code",
         draft("000001", std::nullopt),
         {indexI, fundA, fundB, stockC},
         decision(Type::NEEDS_SELECTION, Reason::MULTIPLE_CODE_MATCHES, std::nullopt, {"A", "C"})},
        {"two code matches are not narrowed by the name",
         draft("000001", "示例股份"),
         {fundA, stockC},
         decision(Type::NEEDS_SELECTION, Reason::MULTIPLE_CODE_MATCHES, std::nullopt, {"A", "C"})},
        {"code and name point apart",
         draft("000001", "示例价值混合"),
         {fundA, fundB},
         decision(Type::CONFLICT, Reason::CODE_NAME_CONFLICT, std::nullopt, {"A", "B"})},
        {"code match also among the name matches",
         draft("000001", "示例成长混合A"),
         {fundA, {"B2", Kind::FUND, "000009", "示例成长混合 a"}},
         decision(Type::UNIQUE, Reason::CODE_EXACT, "A", {"A"})},
        {"name matching nobody keeps the code",
         draft("000001", "无关名称"),
         {fundA, fundB},
         decision(Type::UNIQUE, Reason::CODE_EXACT, "A", {"A"})},
        {"name decides without a code match",
         draft("999999", "示例价值混合"),
         {fundA, fundB},
         decision(Type::UNIQUE, Reason::NAME_EXACT, "B", {"B"})},
        {"name alone, by identity form",
         draft(std::nullopt, "示例成长混合 （a）"),
         {fundB, fundA},
         decision(Type::UNIQUE, Reason::NAME_EXACT, "A", {"A"})},
        {"several name matches",
         draft(std::nullopt, "示例价值混合"),
         {fundB, fundA, {"B3", Kind::STOCK, "600000", "示例-价值混合"}},
         decision(Type::NEEDS_SELECTION, Reason::MULTIPLE_NAME_MATCHES, std::nullopt, {"B", "B3"})},
        {"nothing fits offers every eligible candidate",
         draft("123456", "无关名称"),
         {fundA, indexI, fundB},
         decision(Type::NO_MATCH, Reason::NO_CANDIDATE, std::nullopt, {"A", "B"})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HoldingImportMatchPolicy::decide(c.draft, c.candidates), c.expected) << c.what;
}

TEST(HoldingImportMatchPolicy, ConflictListsEachIdOnce)
{
    // The code match M is not among the name matches; the name matches repeat nothing of M.
    const std::vector<HoldingImportAssetCandidate> candidates{{"N1", Kind::FUND, "000002", "示例"},
                                                              {"M", Kind::FUND, "000001", "别的"},
                                                              {"N2", Kind::STOCK, "000003", "示例"}};
    EXPECT_EQ(HoldingImportMatchPolicy::decide(draft("000001", "示例"), candidates),
              decision(Type::CONFLICT, Reason::CODE_NAME_CONFLICT, std::nullopt, {"M", "N1", "N2"}));
}
