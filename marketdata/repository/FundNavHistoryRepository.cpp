#include "marketdata/repository/FundNavHistoryRepository.h"

#include "core/common/Clock.h"
#include "core/common/Days.h"
#include "core/quotes/HkMutualFundCapability.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/OperationCancelled.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <new>
#include <unordered_set>

namespace lkx::marketdata::repository {
namespace {

using model::LocalDate;
using model::NavAnchorStatus;
using model::NavHistorySource;
using model::NavPoint;

std::string rangeKey(cache::CacheKind kind, const std::string& code, const std::optional<LocalDate>& from,
                     const std::optional<LocalDate>& to)
{
    return cache::cacheKey(kind, code + "-" + (from ? from->toString() : "min") + "-" + (to ? to->toString() : "max"));
}

bool isWithin(const LocalDate& day, const std::optional<LocalDate>& from, const std::optional<LocalDate>& to)
{
    return (!from || *from <= day) && (!to || day <= *to);
}

void coverage(model::NavHistoryRangeResult& result)
{
    if (result.points.empty())
        return;
    result.completeFrom = result.points.front().date;
    result.completeThrough = result.points.back().date;
}

std::vector<NavPoint> sortedPoints(std::vector<model::HkFundNavRow> rows)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.dateEpochDay < b.dateEpochDay; });
    std::vector<NavPoint> points;
    points.reserve(rows.size());
    for (const auto& row : rows)
        points.push_back(FundNavHistoryRepository::toNavPoint(row));
    return points;
}

} // namespace

FundNavHistoryRepository::FundNavHistoryRepository(FundNavHistorySources sources,
                                                   std::shared_ptr<FundDataRepository> fundDataRepository,
                                                   std::shared_ptr<cache::MarketDataCache> cache,
                                                   std::shared_ptr<HkFundCapabilityRepository> hkCapabilityRepository,
                                                   Clock nowEpochMillis)
    : fundDataRepository_(std::move(fundDataRepository)), hkCapabilityRepository_(std::move(hkCapabilityRepository)),
      now_(nowEpochMillis ? std::move(nowEpochMillis) : Clock(common::systemEpochMillis)), ranges_(std::move(cache)),
      sources_(std::move(sources))
{
}

std::int64_t FundNavHistoryRepository::cacheTTL(const std::optional<LocalDate>& to, std::int64_t todayEpochDay)
{
    if (to && to->epochDay() < todayEpochDay - kRecentDays)
        return kPastRangeMaxAgeSeconds;
    return kRecentRangeMaxAgeSeconds;
}

NavPoint FundNavHistoryRepository::toNavPoint(const model::HkFundNavRow& row)
{
    return NavPoint{LocalDate::ofEpochDay(static_cast<std::int32_t>(row.dateEpochDay)), row.nav, row.changeRate};
}

std::int64_t FundNavHistoryRepository::todayEpochDay() const
{
    // The market's day, whatever zone the machine runs in.
    return common::chinaEpochDay(now_());
}

model::NavHistoryRangeResult FundNavHistoryRepository::fetchNavHistory(const std::string& code, const Day& from,
                                                                       const Day& to, bool forceRefresh,
                                                                       std::stop_token stop)
{
    infrastructure::throwIfStopRequested(stop);
    if (hkCapabilityRepository_ && quotes::HkMutualFundCandidate::isCandidate(code)) {
        const model::HkFundCapabilityResult capability = hkCapabilityRepository_->capability(code, forceRefresh, stop);
        switch (capability.identity) {
        case quotes::HkFundIdentityState::VERIFIED_NOT_HK_MUTUAL_FUND:
            break;
        case quotes::HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND:
            return fetchHkNavHistory(code, capability, from, to, forceRefresh, stop);
        default:
            throw error::MarketDataError::HkFund(std::string(model::HkFundErrorCodes::IDENTITY_UNVERIFIED),
                                                 "互认基金历史净值要求有效期内产品身份验证");
        }
    }
    return legacyFetchNavHistory(code, from, to, stop);
}

model::NavHistoryRangeResult FundNavHistoryRepository::legacyFetchNavHistory(const std::string& code, const Day& from,
                                                                             const Day& to, std::stop_token stop)
{
    const std::string key = rangeKey("navhist-range", code, from, to);
    if (auto cached = ranges_.read(key, cacheTTL(to, todayEpochDay())); cached && cached->isAuthoritativeComplete)
        return *cached;

    std::optional<Result> main;
    try {
        main = mainSourceRange(code, from, to, stop);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // The paged listing takes over; a stop is still a cancellation.
        infrastructure::throwIfStopRequested(stop);
    }
    if (main) {
        if (main->isAuthoritativeComplete)
            ranges_.store(key, *main);
        return *main;
    }

    infrastructure::throwIfStopRequested(stop);
    provider::ProvenNavRange proven = sources_.navHistory->fetchRangeProven(code, from, to, stop);
    std::optional<NavPoint> anchor;
    if (from)
        anchor = fetchAnchor(code, *from, stop);

    Result result = emptyResult(code, from, to);
    result.points = std::move(proven.points);
    coverage(result);
    result.isAuthoritativeComplete = proven.complete;
    result.source = NavHistorySource::LSJZ_PAGINATED;
    result.anchorPoint = anchor;
    // The anchor search covers a limited window, so an anchor it did not find is not proven absent.
    if (from)
        result.anchorStatus = anchor ? NavAnchorStatus::PRESENT : NavAnchorStatus::INCOMPLETE;
    if (result.isAuthoritativeComplete)
        ranges_.store(key, result);
    return result;
}

std::optional<model::NavHistoryRangeResult>
FundNavHistoryRepository::mainSourceRange(const std::string& code, const Day& from, const Day& to, std::stop_token stop)
{
    if (!fundDataRepository_)
        return std::nullopt;
    infrastructure::throwIfStopRequested(stop);
    std::vector<NavPoint> trend = fundDataRepository_->fetchFundDetail(code, stop).navTrend;
    std::erase_if(trend, [](const NavPoint& p) { return !p.date; });
    std::stable_sort(trend.begin(), trend.end(),
                     [](const NavPoint& a, const NavPoint& b) { return *a.date < *b.date; });
    if (trend.empty())
        return std::nullopt;
    if (to && *to > *trend.back().date)
        return std::nullopt;

    Result result = emptyResult(code, from, to);
    for (const NavPoint& p : trend)
        if (isWithin(*p.date, from, to))
            result.points.push_back(p);
    coverage(result);
    result.isAuthoritativeComplete = true;
    result.source = NavHistorySource::TREND_FULL_HISTORY;
    if (from) {
        // The trend is the fund's whole history: no earlier point means there is none.
        for (const NavPoint& p : trend)
            if (*p.date < *from)
                result.anchorPoint = p;
        result.anchorStatus = result.anchorPoint ? NavAnchorStatus::PRESENT : NavAnchorStatus::PROVEN_ABSENT;
    }
    return result;
}

std::optional<NavPoint> FundNavHistoryRepository::fetchAnchor(const std::string& code, const LocalDate& from,
                                                              std::stop_token stop)
{
    const std::int64_t d = from.epochDay();
    infrastructure::throwIfStopRequested(stop);
    const provider::ProvenNavRange window = sources_.navHistory->fetchRangeProven(
        code, LocalDate::ofEpochDay(d - kAnchorWindowDays), LocalDate::ofEpochDay(d - 1), stop);
    std::optional<NavPoint> latest;
    for (const NavPoint& p : window.points) {
        if (!p.date)
            continue;
        if (!latest || *p.date > *latest->date)
            latest = p;
    }
    return latest;
}

model::NavHistoryRangeResult
FundNavHistoryRepository::fetchHkNavHistory(const std::string& code, const model::HkFundCapabilityResult& capability,
                                            const Day& from, const Day& to, bool forceRefresh, std::stop_token stop)
{
    const std::string key = rangeKey("navhist-hk", code, from, to);
    if (!forceRefresh) {
        if (auto cached = ranges_.read(key, cacheTTL(to, todayEpochDay())))
            return *cached;
    }
    std::optional<Result> answer;
    if (capability.hkfcode)
        answer = emSourceRange(code, *capability.hkfcode, from, to, stop);
    if (!answer)
        answer = djSourceRange(code, from, to, stop);
    if (answer) {
        if (answer->isAuthoritativeComplete)
            ranges_.store(key, *answer);
        return *answer;
    }
    Result empty = emptyResult(code, from, to);
    empty.anchorStatus = from ? NavAnchorStatus::INCOMPLETE : NavAnchorStatus::NOT_REQUIRED;
    return empty;
}

std::optional<model::NavHistoryRangeResult> FundNavHistoryRepository::emSourceRange(const std::string& code,
                                                                                    const std::string& hkfcode,
                                                                                    const Day& from, const Day& to,
                                                                                    std::stop_token stop)
{
    try {
        const std::string startDate = from ? from->toString() : std::string();
        const std::string endDate = to ? to->toString() : std::string();
        std::vector<model::HkFundNavRow> rows;
        std::int32_t totalCount = 0;
        for (std::int32_t pageIndex = 0;; ++pageIndex) {
            infrastructure::throwIfStopRequested(stop);
            model::HkFundNavPage page =
                sources_.hkDirectory->fetchNavPage(hkfcode, pageIndex, kHkPageSize, startDate, endDate, code, stop);
            const bool emptyPage = page.rows.empty();
            rows.insert(rows.end(), page.rows.begin(), page.rows.end());
            totalCount = page.totalCount;
            if (totalCount < 0)
                return std::nullopt;
            if (rows.size() >= static_cast<std::size_t>(totalCount))
                break;
            if (pageIndex + 1 > kOverseasMaxPageIndex || emptyPage)
                return std::nullopt;
        }
        if (rows.size() != static_cast<std::size_t>(totalCount))
            return std::nullopt;

        Result result = emptyResult(code, from, to);
        if (from) {
            infrastructure::throwIfStopRequested(stop);
            const std::string dayBefore = LocalDate::ofEpochDay(from->epochDay() - 1).toString();
            const model::HkFundNavPage anchorPage =
                sources_.hkDirectory->fetchNavPage(hkfcode, 0, 1, std::string(), dayBefore, code, stop);
            if (!anchorPage.rows.empty() && anchorPage.totalCount >= 1) {
                result.anchorPoint = toNavPoint(anchorPage.rows.front());
                result.anchorStatus = NavAnchorStatus::PRESENT;
            } else if (anchorPage.totalCount == 0) {
                result.anchorStatus = NavAnchorStatus::PROVEN_ABSENT;
            } else {
                return std::nullopt;
            }
        }
        result.points = sortedPoints(std::move(rows));
        coverage(result);
        result.isAuthoritativeComplete = true;
        result.source = NavHistorySource::HK_EAST_MONEY_OVERSEAS;
        return result;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        infrastructure::throwIfStopRequested(stop);
        return std::nullopt;
    }
}

std::optional<model::NavHistoryRangeResult>
FundNavHistoryRepository::djSourceRange(const std::string& code, const Day& from, const Day& to, std::stop_token stop)
{
    try {
        std::vector<model::HkFundNavRow> rows;
        std::optional<model::HkFundNavRow> anchor;
        std::int32_t pageTotal = std::numeric_limits<std::int32_t>::max();
        // The listing runs from the newest day backwards, so the first row before the range is its
        // anchor, and it cannot hold more rows than there are days from `from` (or the first NAV
        // ever) to today; one page more reaches the anchor. A walk that needs more pages, or meets a
        // page of days already seen, proves nothing.
        const std::int64_t maxPages =
            (model::navDaysHeld(from, std::nullopt, todayEpochDay()) + kHkPageSize - 1) / kHkPageSize + 1;
        std::unordered_set<std::int64_t> daysSeen;
        for (std::int32_t page = 1; page <= pageTotal && !anchor; ++page) {
            if (page > maxPages)
                return std::nullopt;
            infrastructure::throwIfStopRequested(stop);
            const model::HkFundNavPage navPage = sources_.hkIdentity->fetchNavPage(code, page, kHkPageSize, stop);
            if (page == 1) {
                if (!navPage.totalPages)
                    return std::nullopt;
                pageTotal = *navPage.totalPages;
            }
            if (navPage.rows.empty())
                break;
            bool newDay = false;
            for (const auto& row : navPage.rows) {
                newDay = daysSeen.insert(row.dateEpochDay).second || newDay;
                if (to && row.dateEpochDay > to->epochDay())
                    continue;
                if (from && row.dateEpochDay < from->epochDay()) {
                    anchor = row;
                    break;
                }
                rows.push_back(row);
            }
            if (!newDay)
                return std::nullopt;
        }
        if (rows.empty() && !anchor && from)
            return std::nullopt;

        Result result = emptyResult(code, from, to);
        if (from)
            result.anchorStatus = anchor ? NavAnchorStatus::PRESENT : NavAnchorStatus::PROVEN_ABSENT;
        if (anchor)
            result.anchorPoint = toNavPoint(*anchor);
        result.points = sortedPoints(std::move(rows));
        coverage(result);
        result.isAuthoritativeComplete = true;
        result.source = NavHistorySource::HK_DANJUAN;
        return result;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        infrastructure::throwIfStopRequested(stop);
        return std::nullopt;
    }
}

model::NavHistoryRangeResult FundNavHistoryRepository::emptyResult(const std::string& code, const Day& from,
                                                                   const Day& to) const
{
    Result result;
    result.code = code;
    result.requestedFrom = from;
    result.requestedTo = to;
    result.fetchedAtMs = now_();
    return result;
}

std::optional<model::NavHistoryRangeResult> FundNavHistoryRepository::CachedRanges::read(const std::string& key,
                                                                                         std::int64_t maxAgeSeconds)
{
    std::lock_guard lock(mutex_);
    auto value = cache_->value<Result>(key, maxAgeSeconds);
    auto it = positions_.find(key);
    if (!value) {
        if (it != positions_.end()) {
            recentFirst_.erase(it->second);
            positions_.erase(it);
        }
        return std::nullopt;
    }
    if (it != positions_.end())
        recentFirst_.splice(recentFirst_.begin(), recentFirst_, it->second);
    return value;
}

void FundNavHistoryRepository::CachedRanges::store(const std::string& key, const Result& result)
{
    std::lock_guard lock(mutex_);
    cache_->set(key, result);
    if (auto it = positions_.find(key); it != positions_.end()) {
        recentFirst_.splice(recentFirst_.begin(), recentFirst_, it->second);
    } else {
        recentFirst_.push_front(key);
        positions_.emplace(key, recentFirst_.begin());
    }
    while (recentFirst_.size() > kMaxCachedRanges) {
        cache_->remove(recentFirst_.back());
        positions_.erase(recentFirst_.back());
        recentFirst_.pop_back();
    }
}

} // namespace lkx::marketdata::repository
