#include "marketdata/provider/EastMoneyLinkedEtfProvider.h"

#include "core/common/Text.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/model/MarketDataJson.h"

#include <cstdint>
#include <optional>

namespace lkx::marketdata::provider {
namespace {

// Besides the data, the service states whether the request succeeded; only a successful answer
// without an ETF code proves the fund has none.
struct FundLinkedEtfData {
    std::optional<std::string> code{};
    std::optional<std::string> name{};

    static constexpr std::string_view kTypeName = "FundLinkedEtfData";
    static constexpr auto fields()
    {
        using common::field;
        return lkx::common::FieldList{field("ETFCODE", &FundLinkedEtfData::code),
                                      field("ETFSHORTNAME", &FundLinkedEtfData::name)};
    }
    LKX_RECORD(FundLinkedEtfData)
};

struct FundLinkedEtfResponse {
    std::optional<FundLinkedEtfData> data{};
    std::optional<std::int64_t> errCode{};
    std::optional<bool> success{};

    static constexpr std::string_view kTypeName = "FundLinkedEtfResponse";
    static constexpr auto fields()
    {
        using common::field;
        using R = FundLinkedEtfResponse;
        return lkx::common::FieldList{field("Datas", &R::data), field("ErrCode", &R::errCode),
                                      field("Success", &R::success)};
    }
    LKX_RECORD(FundLinkedEtfResponse)

    bool reportsFailure() const { return (errCode && *errCode != 0) || (success && !*success); }
};

} // namespace

EastMoneyLinkedEtfProvider::EastMoneyLinkedEtfProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                                       config::MarketDataConfig config)
    : transport_(std::move(transport)), config_(std::move(config))
{
}

model::LinkedEtf EastMoneyLinkedEtfProvider::fetchLinkedEtf(const std::string& code, const std::string& deviceId,
                                                            std::stop_token stop) const
{
    const std::string body =
        transport_->getText(config_.fundLinkedEtfV2(code, deviceId),
                            {{"User-Agent", std::string(config::MarketDataConfig::fundLinkedEtfUserAgent)}}, stop);
    const auto response = model::readJsonText<FundLinkedEtfResponse>(body, {.ignoreUnknownKeys = true});

    model::LinkedEtf linked;
    if (response.data && response.data->code)
        linked.code = common::trimUnicodeWhiteSpace(*response.data->code);
    if (response.data && response.data->name) {
        std::string name = common::trimUnicodeWhiteSpace(*response.data->name);
        if (!name.empty())
            linked.name = std::move(name);
    }
    if (response.reportsFailure())
        throw error::MarketDataError::ParseFailed("东财关联ETF接口未报告成功：" + code);
    return linked;
}

} // namespace lkx::marketdata::provider
