#include "marketdata/provider/DanjuanHkFundProvider.h"

#include "core/common/Json.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/model/Temporal.h"
#include "marketdata/provider/tests/FundSourceLoopback.h"

#include <gtest/gtest.h>

namespace lkx::marketdata::provider {
namespace {

using error::MarketDataError;
using model::HkFundIdentityObservation;
using model::HkFundIdentityState;
using model::HkFundNavPage;
using model::HkFundNavRow;
using sourcetest::fixture;

std::int64_t day(std::string_view text)
{
    return model::LocalDate::parse(text)->epochDay();
}

std::optional<HkFundIdentityObservation> identityFixture(const std::string& name)
{
    return DanjuanHkFundProvider::parseIdentity(fixture("danjuan/" + name), "968001");
}

HkFundNavPage navFixture(const std::string& name)
{
    return DanjuanHkFundProvider::parseNavPage(fixture("danjuan/" + name), "968001", 1, 3);
}

std::string failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const MarketDataError::ParseFailed& e) {
        EXPECT_EQ(std::string(e.what()), "数据解析失败：" + e.context());
        return e.context();
    }
    return "<no failure>";
}

TEST(DanjuanIdentity, EitherMarkVerifiesAMutualRecognitionFund)
{
    const auto typeMark = identityFixture("detail-type-mark.json");
    ASSERT_TRUE(typeMark);
    EXPECT_EQ(*typeMark, (HkFundIdentityObservation{model::HkFundSource::DANJUAN, "968001",
                                                    quotes::HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND, std::nullopt,
                                                    day("2016-01-05"), std::nullopt}));
    // fd_code with spaces around it still matches; the label alone is enough.
    EXPECT_EQ(identityFixture("detail-label-mark.json")->state, quotes::HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND);

    const auto other = identityFixture("detail-empty-type.json"); // result_code "0", empty fd_type
    EXPECT_EQ(other->state, quotes::HkFundIdentityState::VERIFIED_NOT_HK_MUTUAL_FUND);
    EXPECT_FALSE(other->foundDateEpochDay);
}

TEST(DanjuanIdentity, AnUnknownCodeIsNoObservation)
{
    EXPECT_FALSE(identityFixture("detail-unknown-code.json"));
}

TEST(DanjuanIdentity, UntrustworthyDetailsFailWithTheirTexts)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"detail-conflict.json", "detail 身份字段矛盾（fd_type=11 但 type_desc 非互认）"},
        {"detail-no-identity.json", "detail 响应缺身份字段（fd_type/type_desc）"},
        {"detail-other-code.json", "detail 响应 result_code=500"},
        {"detail-no-result-code.json", "detail 响应缺 result_code"},
        {"detail-result-code-word.json", "detail 响应缺 result_code"},
        {"detail-no-data.json", "detail 响应缺 data"},
        {"detail-no-fd-code.json", "detail 响应缺 fd_code"},
        {"detail-other-fund.json", "detail 代码与请求不一致"},
        {"error-page.html", "响应不是 JSON 对象"},
        {"truncated.json", "响应不是 JSON 对象"},
    };
    for (const auto& [name, context] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(failureOf([&, &name = name] { identityFixture(name); }), context);
    }
    EXPECT_TRUE(failureOf([] { identityFixture("detail-bad-found-date.json"); }).starts_with("found_date 非法："));
}

TEST(DanjuanNav, ReadsNumbersGivenAsTextOrNumber)
{
    const HkFundNavPage page = navFixture("nav-rows.json");
    EXPECT_EQ(page.source, model::HkFundSource::DANJUAN);
    EXPECT_EQ(page.code, "968001");
    EXPECT_EQ(page.totalCount, 321);
    EXPECT_EQ(page.totalPages, 107);
    EXPECT_EQ(page.pageIndex, 1);
    EXPECT_EQ(page.pageSize, 3);
    EXPECT_FALSE(page.currency);
    EXPECT_EQ(page.rows, (std::vector<HkFundNavRow>{{day("2024-09-27"), 1.0123, 0.52},
                                                    {day("2024-09-26"), 1.0071, std::nullopt},
                                                    {day("2024-09-25"), 1.01, -0.3}}));

    const HkFundNavPage bare = navFixture("nav-no-totals.json");
    EXPECT_EQ(bare.totalCount, 0);
    EXPECT_FALSE(bare.totalPages);
}

TEST(DanjuanNav, UntrustworthyPagesFailWithTheirTexts)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"nav-unknown-code.json", "nav 响应 result_code=600001"},
        {"nav-no-result-code.json", "nav 响应缺 result_code"},
        {"nav-no-data.json", "nav 响应缺 data"},
        {"nav-no-items.json", "nav 响应缺 items"},
        {"nav-missing-nav.json", "nav 缺失或非法"},
        {"nav-blank-nav.json", "nav 非法数字"},
        {"nav-zero-nav.json", "nav 行 NAV 非正"},
        {"nav-dash-percentage.json", "percentage 非法数字"},
        {"nav-missing-date.json", "nav 行缺 date"},
        {"nav-bad-date.json", "nav 行日期非法：20240927"},
        {"error-page.html", "响应不是 JSON 对象"},
    };
    for (const auto& [name, context] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(failureOf([&, &name = name] { navFixture(name); }), context);
    }
    EXPECT_THROW(navFixture("nav-item-not-object.json"), common::JsonDecodeError);
}

TEST(DanjuanFetch, AsksTheDetailAndHistoryPathsWithABrowserUserAgent)
{
    sourcetest::LoopbackSource server;
    server.serve("/djapi/fund/968001", fixture("danjuan/detail-type-mark.json"));
    server.serve("/djapi/fund/nav/history/968001", fixture("danjuan/nav-rows.json"));
    const DanjuanHkFundProvider provider(server.transport(), server.config());

    EXPECT_EQ(provider.fetchIdentityObservation("968001")->state, quotes::HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND);
    EXPECT_EQ(provider.fetchNavPage("968001", 1, 3).rows.size(), 3u);
    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].param("page"), "1");
    EXPECT_EQ(seen[1].param("size"), "3");
    for (const auto& request : seen) {
        EXPECT_EQ(request.header("User-Agent"), config::MarketDataConfig::danjuanUserAgent);
        EXPECT_FALSE(request.hasHeader("Referer"));
    }

    // A 404 page of the platform is no JSON; a refused connection is the transport's failure.
    EXPECT_EQ(failureOf([&] { provider.fetchIdentityObservation("968999"); }), "响应不是 JSON 对象");
    const DanjuanHkFundProvider unreachable(server.transport(), sourcetest::LoopbackSource::unreachableConfig());
    EXPECT_THROW(unreachable.fetchNavPage("968001", 1, 1), infrastructure::TransportError);
}

} // namespace
} // namespace lkx::marketdata::provider
