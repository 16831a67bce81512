#include "app/domain/SharedMarketDataAdapter.h"

#include "app/domain/DailyPerformanceDomain.h"
#include "core/quotes/HkMutualFundCapability.h"
#include "marketdata/facade/MarketDataFacade.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace larkspur::domain {

namespace bridge = lkx::marketdata::bridge;
namespace model = lkx::marketdata::model;
using lkx::marketdata::facade::MarketDataFacade;

std::optional<std::int64_t> instantOfEpochMillis(std::optional<std::int64_t> epochMillis)
{
    return epochMillis;
}

std::optional<std::int64_t> dateOfEpochDay(std::optional<std::int64_t> epochDay)
{
    if (!epochDay)
        return std::nullopt;
    return DailyPerformanceDomain::date(*epochDay);
}

SharedMarketDataAdapter::SharedMarketDataAdapter(std::shared_ptr<MarketDataFacade> facade,
                                                 PreferredDataSourceReader preferredSource, InfoLog infoLog)
    : facade_(std::move(facade)), preferredSource_(std::move(preferredSource)), infoLog_(std::move(infoLog))
{
    if (!facade_)
        throw std::invalid_argument("SharedMarketDataAdapter needs a facade");
}

namespace {

// The app's hooks for the shared adapter, kept apart so that installing them creates no facade.
struct SharedHooks {
    std::mutex mutex;
    PreferredDataSourceReader preferredSource;
    SharedMarketDataAdapter::InfoLog infoLog;
};

SharedHooks& sharedHooks()
{
    static SharedHooks hooks;
    return hooks;
}

} // namespace

void SharedMarketDataAdapter::installSharedHooks(PreferredDataSourceReader preferredSource, InfoLog infoLog)
{
    auto& hooks = sharedHooks();
    std::lock_guard lock(hooks.mutex);
    hooks.preferredSource = std::move(preferredSource);
    hooks.infoLog = std::move(infoLog);
}

SharedMarketDataAdapter& SharedMarketDataAdapter::shared()
{
    // A function-local static: built once even when first touched from several threads at once.
    static SharedMarketDataAdapter adapter(
        std::make_shared<MarketDataFacade>(),
        []() -> std::optional<std::string> {
            PreferredDataSourceReader reader;
            {
                std::lock_guard lock(sharedHooks().mutex);
                reader = sharedHooks().preferredSource;
            }
            return reader ? reader() : std::nullopt;
        },
        [](const std::string& line) {
            InfoLog log;
            {
                std::lock_guard lock(sharedHooks().mutex);
                log = sharedHooks().infoLog;
            }
            if (log)
                log(line);
        });
    return adapter;
}

void SharedMarketDataAdapter::setPreferredDataSourceReader(PreferredDataSourceReader reader)
{
    std::lock_guard lock(hooksMutex_);
    preferredSource_ = std::move(reader);
}

void SharedMarketDataAdapter::setInfoLog(InfoLog log)
{
    std::lock_guard lock(hooksMutex_);
    infoLog_ = std::move(log);
}

void SharedMarketDataAdapter::syncPreferredDataSource()
{
    PreferredDataSourceReader reader;
    {
        std::lock_guard lock(hooksMutex_);
        reader = preferredSource_;
    }
    facade_->setPreferredDataSource(std::string(rawValue(currentPreferredDataSource(reader))));
}

void SharedMarketDataAdapter::logInfo(const std::string& line) const
{
    InfoLog log;
    {
        std::lock_guard lock(hooksMutex_);
        log = infoLog_;
    }
    if (log)
        log(line);
}

std::int64_t SharedMarketDataAdapter::maxAgeSeconds(double maxAge)
{
    // 2^63 is exactly representable; anything from there on does not fit.
    if (!std::isfinite(maxAge) || maxAge >= 9223372036854775808.0 || maxAge <= -9223372036854775808.0)
        throw std::invalid_argument("maxAge must be a finite number of seconds within 64 bits");
    return static_cast<std::int64_t>(std::trunc(maxAge));
}

// ---- fund quotes, valuation batches, references ----------------------------------------------

ZuzuroVaroDar::FundQuote SharedMarketDataAdapter::fundQuote(const bridge::FundQuotePayload& p)
{
    ZuzuroVaroDar::FundQuote q;
    q.code = p.code;
    q.name = p.name;
    q.navDate = dateOfEpochDay(p.navEpochDay);
    q.unitNAV = p.unitNAV;
    q.navChangeRate = p.navChangeRate;
    q.estimateNAV = p.estimateNAV;
    q.estimateChangeRate = p.estimateChangeRate;
    q.estimateTime = instantOfEpochMillis(p.estimateTimeMillis);
    q.isEstimated = p.isEstimated;
    q.indexCode = p.indexCode;
    q.indexName = p.indexName;
    q.indexExch = p.indexExch;
    q.indexChangeRate = p.indexChangeRate;
    if (p.estimateSource == "HOLDINGS")
        q.estimateSource = ZuzuroVaroDar::FundEstimateSource::holdings;
    else if (p.estimateSource == "ASSOCIATED_INDEX")
        q.estimateSource = ZuzuroVaroDar::FundEstimateSource::associatedIndex;
    return q;
}

ZuzuroVaroDar::FundQuote SharedMarketDataAdapter::fetchResolvedFundQuote(const std::string& code, bool allowEstimate,
                                                                         bool forceRefresh, std::stop_token stop)
{
    syncPreferredDataSource();
    return fundQuote(facade_->fetchResolvedFundQuotePayload(code, allowEstimate, forceRefresh, stop));
}

bridge::FundValuationBatchPayload
SharedMarketDataAdapter::fetchFundValuationBatchPayload(const std::vector<std::string>& codes, bool forceRefresh,
                                                        std::stop_token stop)
{
    syncPreferredDataSource();
    return facade_->fetchFundValuationBatchPayload(codes, forceRefresh, stop);
}

std::vector<bridge::FundAssetProfileOutcomePayload>
SharedMarketDataAdapter::fetchFundAssetProfilePayloads(const std::vector<std::string>& codes, bool forceRefresh,
                                                       std::stop_token stop)
{
    return facade_->fetchFundAssetProfilePayloads(codes, forceRefresh, stop);
}

namespace {

// A failure reads as "nothing known"; a cancellation (not a std::exception) still escapes.
template <class Call> auto absentOnFailure(Call&& call) -> decltype(call())
{
    try {
        return call();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<model::FundTypeReference> SharedMarketDataAdapter::fundConfirmationReference(const std::string& code,
                                                                                           std::stop_token stop)
{
    return absentOnFailure([&] { return facade_->fundConfirmationReference(code, stop); });
}

std::optional<model::FundTypeReference> SharedMarketDataAdapter::fundTypeReference(const std::string& code,
                                                                                   std::stop_token stop)
{
    return absentOnFailure([&] { return facade_->fundTypeReference(code, stop); });
}

std::optional<model::FundTypeReference> SharedMarketDataAdapter::listedFundType(const std::string& secid,
                                                                                std::stop_token stop)
{
    return absentOnFailure([&] { return facade_->listedFundType(secid, stop); });
}

// ---- Hong Kong funds and listed-fund routes --------------------------------------------------

bool SharedMarketDataAdapter::isHkMutualFundCandidate(const std::string& code)
{
    return lkx::quotes::HkMutualFundCandidate::isCandidate(code);
}

bridge::HkFundCapabilityPayload SharedMarketDataAdapter::fetchHkFundCapability(const std::string& code,
                                                                               bool forceRefresh, std::stop_token stop)
{
    return facade_->fetchHkFundCapabilityPayload(code, forceRefresh, stop);
}

HkRegularInvestmentVerdict
SharedMarketDataAdapter::hkRegularInvestmentVerdictOf(const bridge::HkFundCapabilityPayload& capability)
{
    using Kind = HkRegularInvestmentVerdictKind;
    if (capability.identity == "VERIFIED_NOT_HK_MUTUAL_FUND")
        return {Kind::normalFund, std::nullopt};
    if (capability.identity != "VERIFIED_HK_MUTUAL_FUND" || capability.cacheState != "FRESH")
        return {Kind::unverifiable, std::nullopt};
    if (capability.currencyCapability == "SUPPORTED_CNY")
        return {Kind::supported, std::nullopt};
    return {Kind::unsupported, std::string(kHkNonCnyShareClassMessage)};
}

HkFundEntryVerdict SharedMarketDataAdapter::hkFundEntryVerdictOf(const bridge::HkFundCapabilityPayload& capability)
{
    if (capability.identity == "VERIFIED_NOT_HK_MUTUAL_FUND")
        return HkFundEntryVerdict::normalFund;
    if (capability.identity == "VERIFIED_HK_MUTUAL_FUND")
        return HkFundEntryVerdict::hkMutualFund;
    return HkFundEntryVerdict::unverifiable;
}

HkRegularInvestmentVerdict SharedMarketDataAdapter::hkRegularInvestmentVerdict(const std::string& code,
                                                                               std::stop_token stop)
{
    if (!isHkMutualFundCandidate(code))
        return {HkRegularInvestmentVerdictKind::normalFund, std::nullopt};
    try {
        return hkRegularInvestmentVerdictOf(fetchHkFundCapability(code, false, stop));
    } catch (const std::exception&) {
        return {HkRegularInvestmentVerdictKind::unverifiable, std::nullopt};
    }
}

HkFundEntryVerdict SharedMarketDataAdapter::hkFundEntryVerdict(const std::string& code, ZuzuroVaroDar::HoldingKind kind,
                                                               std::stop_token stop)
{
    if (kind != ZuzuroVaroDar::HoldingKind::fund || !isHkMutualFundCandidate(code))
        return HkFundEntryVerdict::normalFund;
    try {
        return hkFundEntryVerdictOf(fetchHkFundCapability(code, false, stop));
    } catch (const std::exception&) {
        return HkFundEntryVerdict::unverifiable;
    }
}

bool SharedMarketDataAdapter::hasListedFundCapability(const std::string& code)
{
    return model::ListedFundClassifier::normalizeListedFundCode(code).has_value();
}

std::optional<std::string> SharedMarketDataAdapter::listedFundSecid(const std::string& code)
{
    return model::ListedFundClassifier::listedFundSecid(code);
}

std::optional<model::ListedFundTypeResolution>
SharedMarketDataAdapter::resolveListedFundTypeResolution(const std::string& code, std::stop_token stop)
{
    return absentOnFailure(
        [&]() -> std::optional<model::ListedFundTypeResolution> { return facade_->resolveListedFundType(code, stop); });
}

ListedFundRoute SharedMarketDataAdapter::listedFundRouteOf(const model::ListedFundTypeResolution& resolution)
{
    const auto* resolved = resolution.get<model::ListedFundTypeResolution::Resolved>();
    if (!resolved)
        return ListedFundRoute::unresolved;
    switch (resolved->type) {
    case model::ListedFundType::PURE_ETF:
        return ListedFundRoute::pureEtf;
    case model::ListedFundType::LOF:
        return ListedFundRoute::lof;
    case model::ListedFundType::MONEY_WEALTH:
    case model::ListedFundType::REIT:
        return ListedFundRoute::excluded;
    case model::ListedFundType::OTHER:
        return ListedFundRoute::other;
    case model::ListedFundType::UNKNOWN:
        break;
    }
    return ListedFundRoute::unresolved;
}

ListedFundRoute SharedMarketDataAdapter::listedFundRoute(const std::string& code, std::stop_token stop)
{
    if (!hasListedFundCapability(code))
        return ListedFundRoute::other;
    try {
        return listedFundRouteOf(facade_->resolveListedFundType(code, stop));
    } catch (const std::exception&) {
        return ListedFundRoute::unresolved;
    }
}

} // namespace larkspur::domain
