#include "marketdata/provider/EastMoneyFundAssetProfileProvider.h"

#include "core/common/Clock.h"
#include "core/common/DoubleText.h"
#include "core/common/Text.h"
#include "core/quotes/UnicodeText.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/model/MarketDataJson.h"

namespace lkx::marketdata::provider {

EastMoneyFundAssetProfileProvider::EastMoneyFundAssetProfileProvider(
    std::shared_ptr<infrastructure::HttpTransport> transport, config::MarketDataConfig config, Clock nowEpochMillis)
    : transport_(std::move(transport)), config_(std::move(config)), now_(std::move(nowEpochMillis))
{
    if (!now_) {
        now_ = common::systemEpochMillis;
    }
}

std::optional<model::FundAssetProfile> EastMoneyFundAssetProfileProvider::fetchAllocation(const std::string& code,
                                                                                          std::stop_token stop) const
{
    const std::string body = transport_->getText(config_.fundAssetAllocation(code), {}, stop);
    return parseAllocation(code, body, now_);
}

std::optional<model::FundAssetProfile> EastMoneyFundAssetProfileProvider::parseAllocation(const std::string& code,
                                                                                          std::string_view body,
                                                                                          const Clock& nowEpochMillis)
{
    FundMNAssetAllocationResponse response;
    try {
        response = model::readJsonText<FundMNAssetAllocationResponse>(body, {.ignoreUnknownKeys = true});
    } catch (const common::JsonDecodeError&) {
        throw error::MarketDataError::ParseFailed("资产配置响应解析失败");
    }
    if (!response.datas || response.datas->empty())
        return std::nullopt;

    // Report dates are zero-padded, so the greatest text is the latest report; ties keep the first.
    const AllocationEntry* chosen = &response.datas->front();
    for (const auto& entry : *response.datas) {
        if (entry.fsrq.value_or(std::string()) > chosen->fsrq.value_or(std::string()))
            chosen = &entry;
    }

    model::FundAssetProfile profile;
    profile.code = code;
    profile.stockPercent = normalizedPercent(chosen->gp);
    profile.bondPercent = normalizedPercent(chosen->zq);
    profile.cashPercent = normalizedPercent(chosen->hb);
    profile.netAsset = normalizedPercent(chosen->jzc);
    if (chosen->fsrq) {
        std::string quarter = common::trimUnicodeWhiteSpace(*chosen->fsrq);
        if (!quarter.empty() && quarter != "--")
            profile.allocationQuarter = std::move(quarter);
    }
    profile.fetchedAtEpochMs = nowEpochMillis();
    profile.source = model::FundAssetProfileSource::MOBILE_ALLOCATION;
    return profile;
}

std::optional<double> EastMoneyFundAssetProfileProvider::normalizedPercent(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    const std::string trimmed = common::trimUnicodeWhiteSpace(*text);
    if (trimmed.empty() || trimmed == "--")
        return std::nullopt;
    return common::parseDouble(trimmed);
}

} // namespace lkx::marketdata::provider
