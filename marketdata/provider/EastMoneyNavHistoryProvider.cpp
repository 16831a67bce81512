#include "marketdata/provider/EastMoneyNavHistoryProvider.h"

#include "core/common/Clock.h"
#include "core/common/Days.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/provider/FundSourceText.h"
#include "marketdata/provider/NavHistoryPageReader.h"

#include <algorithm>
#include <unordered_set>

namespace lkx::marketdata::provider {
namespace {

std::int64_t pagesFor(std::int64_t totalCount)
{
    const std::int64_t size = EastMoneyNavHistoryProvider::kPageSize;
    return totalCount < 1 ? 1 : (totalCount + size - 1) / size;
}

bool outside(const model::LocalDate& date, const std::optional<model::LocalDate>& from,
             const std::optional<model::LocalDate>& to)
{
    return (from && date < *from) || (to && date > *to);
}

} // namespace

EastMoneyNavHistoryProvider::EastMoneyNavHistoryProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                                         config::MarketDataConfig config, Clock nowEpochMillis)
    : transport_(std::move(transport)), config_(std::move(config)),
      now_(nowEpochMillis ? std::move(nowEpochMillis) : Clock(common::systemEpochMillis))
{
}

ProvenNavRange EastMoneyNavHistoryProvider::fetchRangeProven(const std::string& code,
                                                             const std::optional<model::LocalDate>& from,
                                                             const std::optional<model::LocalDate>& to,
                                                             std::stop_token stop) const
{
    const std::optional<std::string> start = from ? std::optional(from->toString()) : std::nullopt;
    const std::optional<std::string> end = to ? std::optional(to->toString()) : std::nullopt;
    const auto headers = config_.navHistoryReferer();

    ProvenNavRange out;
    bool stoppedShort = false;
    // A later page may announce fewer rows than an earlier one; the walk and the proof keep to
    // the largest count seen, so a shrinking count cannot pass a short history off as whole.
    std::int64_t announcedRows = 0;
    std::int64_t receivedRows = 0;
    // The service's count is not trusted for the length of the walk: the range cannot hold more
    // rows than it has days, and a page that repeats days already seen is the service going round.
    const std::int64_t maxPages = pagesFor(model::navDaysHeld(from, to, common::chinaEpochDay(now_())) + kPageSize);
    std::unordered_set<std::int64_t> daysSeen;
    for (std::int32_t pageIndex = 1;; ++pageIndex) {
        const std::string body =
            transport_->getText(config_.fundNavHistoryLsjz(code, pageIndex, kPageSize, start, end), headers, stop);
        const NavHistoryPage page = NavHistoryPageReader::read(body);
        if (!page.hasData || !page.rows)
            throw error::MarketDataError::ParseFailed("lsjz 无数据：" + code);
        const auto& rows = *page.rows;
        announcedRows = std::max<std::int64_t>(announcedRows, page.totalCount);
        const std::int64_t pages = pagesFor(announcedRows);

        if (rows.empty()) {
            stoppedShort = pageIndex < pages;
            break;
        }
        receivedRows += static_cast<std::int64_t>(rows.size());
        bool newDay = false;
        for (const auto& row : rows) {
            if (!row.fsrq)
                continue;
            const auto date = model::LocalDate::parse(*row.fsrq);
            if (!date || outside(*date, from, to))
                continue;
            newDay = daysSeen.insert(date->epochDay()).second || newDay;
            const auto nav = row.dwjz ? fundtext::parseDecimal(*row.dwjz) : std::nullopt;
            if (!nav)
                continue;
            out.points.push_back({date, *nav, row.jzzzl ? fundtext::parseDecimal(*row.jzzzl) : std::nullopt});
        }
        if (pageIndex >= pages)
            break;
        if (!newDay || pageIndex >= maxPages) {
            stoppedShort = true;
            break;
        }
    }
    std::stable_sort(out.points.begin(), out.points.end(),
                     [](const model::NavPoint& a, const model::NavPoint& b) { return *a.date < *b.date; });
    out.complete = !stoppedShort && receivedRows >= announcedRows;
    return out;
}

} // namespace lkx::marketdata::provider
