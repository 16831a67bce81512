#pragma once

#include "core/common/Record.h"
#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/model/HkFundRecords.h"
#include "marketdata/model/Temporal.h"
#include "marketdata/provider/HkFundDirectoryProviding.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::provider {

// One page of the directory as the fund-list method answered it.
struct HkFundDirectoryPage {
    std::vector<model::HkFundDirectoryEntry> entries{};
    std::optional<std::int32_t> totalCount{};

    static constexpr std::string_view kTypeName = "HkFundDirectoryPage";
    static constexpr auto fields()
    {
        using common::required;
        return lkx::common::FieldList{required("entries", &HkFundDirectoryPage::entries),
                                      required("totalCount", &HkFundDirectoryPage::totalCount)};
    }
    LKX_RECORD(HkFundDirectoryPage)
};

// Hong Kong mutual-recognition funds on the overseas fund API: the directory of every such fund
// and pages of one fund's official NAV history. Reads strictly: an answer it cannot trust fails
// with ParseFailed; transport failures pass out unchanged. Stateless.
class EastMoneyHkFundProvider final : public HkFundDirectoryProviding {
  public:
    using Today = std::function<model::LocalDate()>;

    static constexpr std::int32_t kDirectoryPageSize = 100;
    // Page indexes 0 to 20 at most.
    static constexpr std::int32_t kDirectoryMaxPageIndex = 20;

    // `today` defaults to the current date in the machine's local time zone.
    explicit EastMoneyHkFundProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                     config::MarketDataConfig config, Today today = {});

    // Every page of the directory over the last 365 days, in the order pages and rows arrived.
    HkFundDirectory fetchDirectory(std::stop_token stop = {}) const override;

    // One page of a fund's NAV history; dates are "yyyy-MM-dd", an absent one is sent empty.
    // With `expectedCode`, every row must carry that mainland code and the page is keyed by it.
    model::HkFundNavPage fetchNavPage(const std::string& hkfcode, std::int32_t pageIndex, std::int32_t pageSize,
                                      const std::optional<std::string>& startDate = std::nullopt,
                                      const std::optional<std::string>& endDate = std::nullopt,
                                      const std::optional<std::string>& expectedCode = std::nullopt,
                                      std::stop_token stop = {}) const override;

    // The readers of one answer already fetched.
    static HkFundDirectoryPage parseDirectoryPage(std::string_view body);
    static model::HkFundNavPage parseNavPage(std::string_view body, const std::string& hkfcode, std::int32_t pageIndex,
                                             std::int32_t pageSize, const std::optional<std::string>& expectedCode);

  private:
    std::shared_ptr<infrastructure::HttpTransport> transport_;
    config::MarketDataConfig config_;
    Today today_;
};

} // namespace lkx::marketdata::provider
