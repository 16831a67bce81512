#include "marketdata/repository/HoldingImportResolver.h"

#include "marketdata/infrastructure/OperationCancelled.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace lkx::marketdata::repository {
namespace {

using holdingimport::HoldingImportDraft;
using infrastructure::OperationCancelled;
using model::HoldingKind;
using model::SearchResult;
using Status = HoldingImportResolutionStatus;

const SearchResult kLanchou = SearchResult::of(HoldingKind::FUND, "005827", "易方达蓝筹精选混合");
const SearchResult kLanchouStock = SearchResult::of(HoldingKind::STOCK, "005827", "蓝筹股份");
const SearchResult kMaotai = SearchResult::of(HoldingKind::STOCK, "600519", "贵州茅台");
const SearchResult kMaotaiFund = SearchResult::of(HoldingKind::FUND, "161725", "招商中证白酒指数");
const SearchResult kCsi300 = SearchResult::of(HoldingKind::INDEX, "1.000300", "沪深300");

HoldingImportDraft draft(std::optional<std::string> code, std::optional<std::string> name)
{
    HoldingImportDraft d;
    d.assetCode.value = std::move(code);
    d.assetName.value = std::move(name);
    return d;
}

// A search that answers planted hits per keyword, fails for keywords planted as failures, and
// records every keyword asked.
struct ScriptedSearch {
    std::map<std::string, std::vector<SearchResult>> hits;
    std::vector<std::string> failing;
    std::vector<std::string> asked;

    HoldingImportResolver resolver()
    {
        return HoldingImportResolver([this](const std::string& keyword, std::stop_token) {
            asked.push_back(keyword);
            if (std::find(failing.begin(), failing.end(), keyword) != failing.end())
                throw std::runtime_error("搜索服务不可用");
            auto it = hits.find(keyword);
            return it == hits.end() ? std::vector<SearchResult>{} : it->second;
        });
    }
};

TEST(HoldingImportResolver, ADraftWithoutCodeOrNameIsNoMatchWithoutASearch)
{
    for (const auto& d : {draft(std::nullopt, std::nullopt), draft("  ", "\t"), draft("", std::nullopt)}) {
        ScriptedSearch search;
        const HoldingImportResolution result = search.resolver().resolve(d);
        EXPECT_EQ(result, (HoldingImportResolution{Status::NO_MATCH, std::nullopt, {}, "NO_IDENTITY"}));
        EXPECT_TRUE(search.asked.empty());
    }
}

TEST(HoldingImportResolver, SearchesTheTrimmedCodeThenTheNameOnceEach)
{
    ScriptedSearch search;
    search.resolver().resolve(draft(" 005827 ", "易方达蓝筹精选混合 "));
    EXPECT_EQ(search.asked, (std::vector<std::string>{"005827", "易方达蓝筹精选混合"}));

    ScriptedSearch same;
    same.resolver().resolve(draft("005827", " 005827"));
    EXPECT_EQ(same.asked, (std::vector<std::string>{"005827"}));
}

TEST(HoldingImportResolver, OnlyWhenEverySearchFailsIsItANetworkError)
{
    ScriptedSearch search;
    search.failing = {"005827", "易方达蓝筹精选混合"};
    EXPECT_EQ(search.resolver().resolve(draft("005827", "易方达蓝筹精选混合")),
              (HoldingImportResolution{Status::NETWORK_ERROR, std::nullopt, {}, "SEARCH_FAILED"}));
    EXPECT_EQ(search.asked.size(), 2u);

    // The code search fails; the name's hits alone decide.
    ScriptedSearch half;
    half.failing = {"005827"};
    half.hits["易方达蓝筹精选混合"] = {kLanchou};
    EXPECT_EQ(half.resolver().resolve(draft("005827", "易方达蓝筹精选混合")),
              (HoldingImportResolution{Status::UNIQUE, kLanchou, {kLanchou}, "CODE_EXACT"}));
}

TEST(HoldingImportResolver, HitsAreGatheredInTermOrderWithoutIndicesOrRepeats)
{
    ScriptedSearch search;
    search.hits["005827"] = {kCsi300, kLanchou, kMaotai};
    search.hits["易方达蓝筹精选混合"] = {kMaotaiFund, kLanchou, kCsi300};
    const HoldingImportResolution result = search.resolver().resolve(draft("005827", "易方达蓝筹精选混合"));
    // The policy names one candidate; every gathered hit is still offered.
    EXPECT_EQ(result,
              (HoldingImportResolution{Status::UNIQUE, kLanchou, {kLanchou, kMaotai, kMaotaiFund}, "CODE_EXACT"}));

    ScriptedSearch indexOnly;
    indexOnly.hits["沪深300"] = {kCsi300};
    EXPECT_EQ(indexOnly.resolver().resolve(draft(std::nullopt, "沪深300")),
              (HoldingImportResolution{Status::NO_MATCH, std::nullopt, {}, "NO_CANDIDATE"}));
}

TEST(HoldingImportResolver, ThePolicysJudgementIsCarriedOver)
{
    struct Case {
        std::string name;
        HoldingImportDraft draft;
        std::map<std::string, std::vector<SearchResult>> hits;
        HoldingImportResolution expected;
    };
    const std::vector<Case> cases = {
        {"name decides",
         draft(std::nullopt, "贵州茅台"),
         {{"贵州茅台", {kMaotaiFund, kMaotai}}},
         {Status::UNIQUE, kMaotai, {kMaotaiFund, kMaotai}, "NAME_EXACT"}},
        {"two code matches",
         draft("005827", std::nullopt),
         {{"005827", {kLanchou, kLanchouStock}}},
         {Status::NEEDS_SELECTION, std::nullopt, {kLanchou, kLanchouStock}, "MULTIPLE_CODE_MATCHES"}},
        {"code and name name different securities",
         draft("005827", "贵州茅台"),
         {{"005827", {kLanchou}}, {"贵州茅台", {kMaotai}}},
         {Status::CONFLICT, std::nullopt, {kLanchou, kMaotai}, "CODE_NAME_CONFLICT"}},
        {"nothing fits",
         draft("123456", std::nullopt),
         {{"123456", {kMaotai}}},
         {Status::NO_MATCH, std::nullopt, {kMaotai}, "NO_CANDIDATE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSearch search;
        search.hits = c.hits;
        EXPECT_EQ(search.resolver().resolve(c.draft), c.expected);
    }
}

TEST(HoldingImportResolver, ACancellationIsNotAFailedSearch)
{
    int calls = 0;
    const HoldingImportResolver cancelling([&](const std::string&, std::stop_token) -> std::vector<SearchResult> {
        ++calls;
        throw OperationCancelled{};
    });
    EXPECT_THROW(cancelling.resolve(draft("005827", "易方达蓝筹精选混合")), OperationCancelled);
    EXPECT_EQ(calls, 1);

    // A search that fails because its caller gave up counts as the cancellation.
    std::stop_source stop;
    const HoldingImportResolver aborted([&](const std::string&, std::stop_token) -> std::vector<SearchResult> {
        stop.request_stop();
        throw std::runtime_error("请求已中止");
    });
    EXPECT_THROW(aborted.resolve(draft("005827", "易方达蓝筹精选混合"), stop.get_token()), OperationCancelled);

    ScriptedSearch search;
    EXPECT_THROW(search.resolver().resolve(draft("005827", std::nullopt), stop.get_token()), OperationCancelled);
    EXPECT_TRUE(search.asked.empty());
}

} // namespace
} // namespace lkx::marketdata::repository
