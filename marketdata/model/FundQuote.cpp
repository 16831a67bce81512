#include "marketdata/model/FundQuote.h"

#include <stdexcept>

namespace lkx::marketdata::model {

FundQuote FundQuote::withoutStaleEstimate(std::int64_t marketEpochDay) const
{
    if (!isEstimated || !estimateTime || fundMarketEpochDay(*estimateTime) == marketEpochDay)
        return *this;
    FundQuote official = *this;
    official.isEstimated = false;
    official.estimateNAV.reset();
    official.estimateChangeRate.reset();
    official.estimateTime.reset();
    official.indexChangeRate.reset();
    official.estimateSource.reset();
    return official;
}

FundQuoteFetchResult::FundQuoteFetchResult(std::optional<FundQuote> quote, FundQuoteFetchState state,
                                           std::optional<std::string> provider,
                                           std::optional<std::int64_t> fetchedAtEpochMillis,
                                           std::optional<std::string> lastAttemptErrorCode)
    : quote_(std::move(quote)), state_(state), provider_(std::move(provider)),
      fetchedAtEpochMillis_(fetchedAtEpochMillis), lastAttemptErrorCode_(std::move(lastAttemptErrorCode))
{
    if (state_ == FundQuoteFetchState::FAILED_NO_CACHE && quote_)
        throw std::logic_error("FAILED_NO_CACHE 不得携带 quote（必须返回可重试的空结果）");
}

FundQuoteFetchResult FundQuoteFetchResult::fresh(FundQuote quote, std::optional<std::string> provider,
                                                 std::optional<std::int64_t> fetchedAtEpochMillis)
{
    return FundQuoteFetchResult(std::move(quote), FundQuoteFetchState::FRESH, std::move(provider), fetchedAtEpochMillis,
                                std::nullopt);
}

} // namespace lkx::marketdata::model
