#pragma once

#include "core/common/Record.h"
#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/model/HkFundRecords.h"
#include "marketdata/model/Temporal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::provider {

// The mutual-recognition fund directory as far as it was read. The walk stops after a fixed
// number of pages, so a long directory can be cut short: `isComplete` is false then, and a code
// missing from `entries` proves nothing about that code.
struct HkFundDirectory {
    std::vector<model::HkFundDirectoryEntry> entries{};
    // The row total the first page announced, when it announced one.
    std::optional<std::int32_t> reportedTotalCount{};
    // True when the walk ended on an empty page or once the announced total was reached.
    bool isComplete = false;

    static constexpr std::string_view kTypeName = "HkFundDirectory";
    static constexpr auto fields()
    {
        using common::required;
        using D = HkFundDirectory;
        return std::tuple{required("entries", &D::entries), required("reportedTotalCount", &D::reportedTotalCount),
                          required("isComplete", &D::isComplete)};
    }
    LKX_RECORD(HkFundDirectory)
};

// One page of the directory as the fund-list method answered it.
struct HkFundDirectoryPage {
    std::vector<model::HkFundDirectoryEntry> entries{};
    std::optional<std::int32_t> totalCount{};

    static constexpr std::string_view kTypeName = "HkFundDirectoryPage";
    static constexpr auto fields()
    {
        using common::required;
        return std::tuple{required("entries", &HkFundDirectoryPage::entries),
                          required("totalCount", &HkFundDirectoryPage::totalCount)};
    }
    LKX_RECORD(HkFundDirectoryPage)
};

// Hong Kong mutual-recognition funds on the overseas fund API: the directory of every such fund
// and pages of one fund's official NAV history. Reads strictly: an answer it cannot trust fails
// with ParseFailed; transport failures pass out unchanged. Stateless.
class EastMoneyHkFundProvider {
  public:
    using Today = std::function<model::LocalDate()>;

    static constexpr std::int32_t kDirectoryPageSize = 100;
    // Page indexes 0 to 20 at most.
    static constexpr std::int32_t kDirectoryMaxPageIndex = 20;

    // `today` defaults to the current date in the machine's local time zone.
    explicit EastMoneyHkFundProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                     config::MarketDataConfig config = config::MarketDataConfig::shared(),
                                     Today today = {});

    // Every page of the directory over the last 365 days, in the order pages and rows arrived.
    HkFundDirectory fetchDirectory(std::stop_token stop = {}) const;

    // One page of a fund's NAV history; dates are "yyyy-MM-dd", an absent one is sent empty.
    // With `expectedCode`, every row must carry that mainland code and the page is keyed by it.
    model::HkFundNavPage fetchNavPage(const std::string& hkfcode, std::int32_t pageIndex, std::int32_t pageSize,
                                      const std::optional<std::string>& startDate = std::nullopt,
                                      const std::optional<std::string>& endDate = std::nullopt,
                                      const std::optional<std::string>& expectedCode = std::nullopt,
                                      std::stop_token stop = {}) const;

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
