#include "marketdata/repository/FundDataRepository.h"

#include "core/common/Clock.h"
#include "core/common/Days.h"
#include "core/common/Uuid.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/Diagnostics.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/repository/FundDataRepositoryState.h"

#include <date/date.h>

#include <cmath>
#include <new>
#include <random>

namespace lkx::marketdata::repository {

using error::MarketDataError;
using model::FundQuote;
using model::FundQuoteFetchResult;
using model::FundQuoteFetchState;

namespace {

constexpr std::string_view kEastMoney = "EAST_MONEY";
constexpr std::string_view kEastMoneyOverseas = "EAST_MONEY_OVERSEAS";
constexpr std::string_view kDanjuan = "DANJUAN";
constexpr std::string_view kNavUnavailable = model::HkFundErrorCodes::NAV_UNAVAILABLE;

std::string quoteFailureKey(const std::string& key)
{
    return cache::cacheKey("quote-fail", key);
}

std::string hkQuoteKey(const std::string& code)
{
    return cache::cacheKey("hk-quote", code);
}

FundQuoteFetchResult failedResult(std::int64_t now, std::optional<std::string> errorCode)
{
    return FundQuoteFetchResult(std::nullopt, FundQuoteFetchState::FAILED_NO_CACHE, std::nullopt, now,
                                std::move(errorCode));
}

FundQuote quoteOfRow(const std::string& code, const model::HkFundCapabilityResult& capability,
                     const model::HkFundNavRow& row)
{
    FundQuote quote;
    quote.code = code;
    quote.name = capability.name;
    quote.navDate = model::LocalDate::ofEpochDay(row.dateEpochDay);
    quote.unitNAV = row.nav;
    quote.navChangeRate = row.changeRate;
    quote.isEstimated = false;
    return quote;
}

struct HkSourceAnswer {
    FundQuote quote;
    std::string provider;
};

} // namespace

namespace funddata {

bool isUnknownFundAnswer(const std::exception& failure)
{
    // The provider throws this one ParseFailed for a well-formed answer without the fund's NAV;
    // unreadable answers (error pages, cut-off bodies) arrive as JSON decode errors instead.
    const auto* parseFailed = dynamic_cast<const MarketDataError::ParseFailed*>(&failure);
    return parseFailed != nullptr && parseFailed->reason() == MarketDataError::ParseFailed::Reason::NavMissing;
}

std::optional<std::string> messageOf(const std::exception& failure)
{
    const char* what = failure.what();
    if (what == nullptr || *what == '\0')
        return std::nullopt;
    return std::string(what);
}

} // namespace funddata

void FundDataRepository::State::storeTypeReference(const std::string& code,
                                                   const model::FundTypeReference& reference) const
{
    cache->set(funddata::fundTypeKey(code), reference);
    cache->set(funddata::fundConfirmationKey(code), reference);
}

FundDataRepository::FundDataRepository(FundDataSources sources, std::shared_ptr<cache::MarketDataCache> cache,
                                       std::shared_ptr<HkFundCapabilityRepository> hkCapabilityRepository,
                                       std::shared_ptr<infrastructure::FileStore> fileStore, Clock nowEpochMillis)
{
    state_ = std::unique_ptr<State>(new State{
        .sources = std::move(sources),
        .cache = std::move(cache),
        .hkCapabilityRepository = std::move(hkCapabilityRepository),
        .fileStore = std::move(fileStore),
        .nowMillis = nowEpochMillis ? std::move(nowEpochMillis) : Clock(common::systemEpochMillis),
        .detailDiskCache = std::nullopt,
        .deviceId = randomUuidV4(),
    });
    if (state_->fileStore)
        state_->detailDiskCache.emplace(*state_->fileStore);
}

FundDataRepository::~FundDataRepository() = default;

const std::string& FundDataRepository::deviceId() const
{
    return state_->deviceId;
}

FundQuote FundDataRepository::fetchFundQuote(const std::string& code, std::stop_token stop)
{
    State& s = *state_;
    const std::string failureKey = quoteFailureKey(cache::cacheKey("fund", code));
    if (s.cache->value<bool>(failureKey, QUOTE_FAILURE_TTL_SECONDS).value_or(false))
        throw MarketDataError::CachedQuoteFailure(code);

    // A cancellation (OperationCancelled, no std::exception) leaves both steps at once: it is
    // neither logged, nor a reason for the fallback, nor a cool-down.
    try {
        infrastructure::throwIfStopRequested(stop);
        provider::FundLatestNavParsed parsed = s.sources.quotes->fetchLatestQuoteParsed(code, stop);
        s.storeTypeReference(code, parsed.typeReference);
        // The newest answer for a NAV date replaces the held one, so a corrected NAV of the same
        // day is never hidden behind the first one seen.
        s.cache->set(cache::cacheKey("quote", code + "-" + cacheKeyPart(parsed.quote.navDate)), parsed.quote);
        s.cache->remove(failureKey);
        return parsed.quote;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        infrastructure::diagnosticFailure("ZuzuroVaroDar 最新净值探测失败，回退 pingzhongdata: ", e);
    }

    try {
        infrastructure::throwIfStopRequested(stop);
        FundQuote quote = s.sources.quotes->fetchQuote(code, stop);
        // The script route reads whatever page it gets; one without a usable NAV (an error page,
        // a fund the service does not know) is a failure, not a quote.
        if (!quote.unitNAV || !std::isfinite(*quote.unitNAV) || *quote.unitNAV <= 0)
            throw MarketDataError::ParseFailed("基金脚本缺少单位净值：" + code);
        s.cache->remove(failureKey);
        return quote;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        s.cache->set(failureKey, true);
        throw;
    }
}

FundQuoteFetchResult FundDataRepository::fetchFundQuoteResult(const std::string& code, bool forceRefresh,
                                                              std::stop_token stop)
{
    State& s = *state_;
    if (!s.hkCapabilityRepository)
        return legacyQuoteResult(code, stop);
    const model::HkFundCapabilityResult capability = s.hkCapabilityRepository->capability(code, forceRefresh, stop);
    using model::HkFundIdentityState;
    switch (capability.identity) {
    case quotes::HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND:
        return hkLatestResult(code, capability, forceRefresh, stop);
    case quotes::HkFundIdentityState::VERIFIED_NOT_HK_MUTUAL_FUND:
    case quotes::HkFundIdentityState::NOT_CANDIDATE:
        return legacyQuoteResult(code, stop);
    case quotes::HkFundIdentityState::CANDIDATE_UNVERIFIED:
    case quotes::HkFundIdentityState::CONFLICT:
    case quotes::HkFundIdentityState::FETCH_FAILED:
        break;
    }
    return failedResult(s.now(), capability.lastErrorCode);
}

FundQuoteFetchResult FundDataRepository::legacyQuoteResult(const std::string& code, std::stop_token stop)
{
    try {
        FundQuote quote = fetchFundQuote(code, stop);
        return FundQuoteFetchResult::fresh(std::move(quote), std::string(kEastMoney), state_->now());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return failedResult(state_->now(), std::nullopt);
    }
}

FundQuoteFetchResult FundDataRepository::hkLatestResult(const std::string& code,
                                                        const model::HkFundCapabilityResult& capability,
                                                        bool forceRefresh, std::stop_token stop)
{
    State& s = *state_;
    const std::string key = hkQuoteKey(code);
    const std::optional<HkLatestCacheEntry> held = s.cache->peek<HkLatestCacheEntry>(key);
    if (held && !forceRefresh && s.now() - held->fetchedAtEpochMillis <= HK_QUOTE_FRESH_MILLIS)
        return FundQuoteFetchResult::fresh(held->quote, held->provider, held->fetchedAtEpochMillis);

    if (auto answer = fetchHkLatestFromSources(code, capability, stop)) {
        HkLatestCacheEntry entry{std::move(answer->first), std::move(answer->second), s.now()};
        s.cache->set(key, entry);
        return FundQuoteFetchResult::fresh(entry.quote, entry.provider, entry.fetchedAtEpochMillis);
    }
    if (held)
        return FundQuoteFetchResult(held->quote, FundQuoteFetchState::STALE_CACHE, held->provider,
                                    held->fetchedAtEpochMillis, std::string(kNavUnavailable));
    return failedResult(s.now(), std::string(kNavUnavailable));
}

std::optional<std::pair<FundQuote, std::string>>
FundDataRepository::fetchHkLatestFromSources(const std::string& code, const model::HkFundCapabilityResult& capability,
                                             std::stop_token stop)
{
    State& s = *state_;
    if (capability.hkfcode) {
        try {
            infrastructure::throwIfStopRequested(stop);
            const model::HkFundNavPage page =
                s.sources.hkDirectory->fetchNavPage(*capability.hkfcode, 0, 1, std::nullopt, std::nullopt, code, stop);
            if (!page.rows.empty())
                return std::pair{quoteOfRow(code, capability, page.rows.front()), std::string(kEastMoneyOverseas)};
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            // Danjuan is the second source.
        }
    }
    try {
        infrastructure::throwIfStopRequested(stop);
        const model::HkFundNavPage page = s.sources.hkIdentity->fetchNavPage(code, 1, 1, stop);
        if (!page.rows.empty())
            return std::pair{quoteOfRow(code, capability, page.rows.front()), std::string(kDanjuan)};
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // Both sources failed: the caller answers from its stale entry or not at all.
    }
    return std::nullopt;
}

std::string FundDataRepository::cacheKeyPart(const std::optional<model::LocalDate>& date)
{
    if (!date)
        return "unknown";
    const date::year_month_day ymd{date::sys_days{date::days{date->epochDay()}}};
    const int year = static_cast<int>(ymd.year());
    const unsigned month = static_cast<unsigned>(ymd.month());
    const unsigned day = static_cast<unsigned>(ymd.day());
    std::string text = std::to_string(year);
    text += static_cast<char>('0' + month / 10);
    text += static_cast<char>('0' + month % 10);
    text += static_cast<char>('0' + day / 10);
    text += static_cast<char>('0' + day % 10);
    return text;
}

std::string FundDataRepository::randomUuidV4()
{
    return common::randomUuidV4();
}

} // namespace lkx::marketdata::repository
