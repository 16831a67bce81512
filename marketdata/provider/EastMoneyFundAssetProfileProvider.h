#pragma once

#include "core/common/Record.h"
#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/model/FundAssetProfile.h"
#include "marketdata/provider/FundAssetProfileProviding.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::provider {

// One reported allocation of the mobile fund API; every value is text as the service sends it.
struct AllocationEntry {
    std::optional<std::string> fsrq{};
    std::optional<std::string> gp{};
    std::optional<std::string> zq{};
    std::optional<std::string> hb{};
    std::optional<std::string> jzc{};
    std::optional<std::string> qt{};
    std::optional<std::string> jj{};

    static constexpr std::string_view kTypeName = "AllocationEntry";
    static constexpr auto fields()
    {
        using common::field;
        using E = AllocationEntry;
        return lkx::common::FieldList{field("FSRQ", &E::fsrq), field("GP", &E::gp),   field("ZQ", &E::zq),
                                      field("HB", &E::hb),     field("JZC", &E::jzc), field("QT", &E::qt),
                                      field("JJ", &E::jj)};
    }
    LKX_RECORD(AllocationEntry)
};

struct FundMNAssetAllocationResponse {
    std::optional<std::vector<AllocationEntry>> datas{};

    static constexpr std::string_view kTypeName = "FundMNAssetAllocationResponse";
    static constexpr auto fields()
    {
        return lkx::common::FieldList{common::field("Datas", &FundMNAssetAllocationResponse::datas)};
    }
    LKX_RECORD(FundMNAssetAllocationResponse)
};

// A fund's latest reported asset allocation from the mobile fund API's allocation endpoint.
// Stateless; one request with no headers per call.
class EastMoneyFundAssetProfileProvider final : public FundAssetProfileProviding {
  public:
    using Clock = std::function<std::int64_t()>;

    // `nowEpochMillis` defaults to the system clock.
    explicit EastMoneyFundAssetProfileProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                               config::MarketDataConfig config, Clock nowEpochMillis = {});

    // Nothing when the answer lists no allocation. An answer that is not a document of the
    // expected shape fails with ParseFailed "资产配置响应解析失败"; transport failures pass out.
    std::optional<model::FundAssetProfile> fetchAllocation(const std::string& code,
                                                           std::stop_token stop = {}) const override;

    // The reader of an answer already fetched; the clock is read only when a profile is built.
    static std::optional<model::FundAssetProfile> parseAllocation(const std::string& code, std::string_view body,
                                                                  const Clock& nowEpochMillis);

    // Trimmed text as a number; nothing for none, "", "--" or text that is not a number.
    static std::optional<double> normalizedPercent(const std::optional<std::string>& text);

  private:
    std::shared_ptr<infrastructure::HttpTransport> transport_;
    config::MarketDataConfig config_;
    Clock now_;
};

} // namespace lkx::marketdata::provider
