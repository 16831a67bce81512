#include "marketdata/bridge/FundPayloads.h"

#include "marketdata/bridge/PayloadConversion.h"

#include <type_traits>
#include <variant>

namespace lkx::marketdata::bridge {

FundQuotePayload toPayload(const model::FundQuote& q)
{
    return {.code = q.code,
            .name = q.name,
            .navEpochDay = epochDayOf(q.navDate),
            .unitNAV = q.unitNAV,
            .navChangeRate = q.navChangeRate,
            .estimateNAV = q.estimateNAV,
            .estimateChangeRate = q.estimateChangeRate,
            .estimateTimeMillis = epochMillisOf(q.estimateTime),
            .isEstimated = q.isEstimated,
            .indexCode = q.indexCode,
            .indexName = q.indexName,
            .indexExch = q.indexExch,
            .indexChangeRate = q.indexChangeRate,
            .estimateSource = entryName(q.estimateSource)};
}

FundQuoteResultPayload toPayload(const model::FundQuoteFetchResult& r)
{
    std::optional<FundQuotePayload> quote;
    if (r.quote())
        quote = toPayload(*r.quote());
    std::string code = quote ? quote->code : std::string();
    return {.code = std::move(code),
            .quote = std::move(quote),
            .state = entryName(r.state()),
            .provider = r.provider(),
            .fetchedAtEpochMillis = r.fetchedAtEpochMillis(),
            .lastAttemptErrorCode = r.lastAttemptErrorCode()};
}

FundQuoteResultPayload toPayload(const model::FundQuoteFetchResult& result, const std::string& requestedCode)
{
    FundQuoteResultPayload payload = toPayload(result);
    payload.code = requestedCode;
    return payload;
}

HkFundCapabilityPayload toPayload(const model::HkFundCapabilityResult& r)
{
    return {.code = r.code,
            .isCandidate = r.isCandidate,
            .identity = entryName(r.identity),
            .currency = entryName(r.currency),
            .currencyCapability = entryName(r.currencyCapability),
            .hkfcode = r.hkfcode,
            .name = r.name,
            .foundDateEpochDay = r.foundDateEpochDay,
            .cacheState = entryName(r.cacheState),
            .observedAtEpochMillis = r.observedAtEpochMillis,
            .identitySource = entryName(r.identitySource),
            .currencySource = entryName(r.currencySource),
            .lastErrorCode = r.lastErrorCode};
}

FundAssetProfilePayload toPayload(const model::FundAssetProfile& p)
{
    return {.code = p.code,
            .typeLabel = p.typeLabel,
            .typeCode = p.typeCode,
            .indexCode = p.indexCode,
            .stockPercent = p.stockPercent,
            .bondPercent = p.bondPercent,
            .cashPercent = p.cashPercent,
            .allocationQuarter = p.allocationQuarter,
            .fetchedAtEpochMs = p.fetchedAtEpochMs,
            .source = entryName(p.source)};
}

FundAssetProfileOutcomePayload toPayload(const model::FundAssetProfileOutcome& outcome)
{
    using Outcome = model::FundAssetProfileOutcome;
    return std::visit(
        [](const auto& c) -> FundAssetProfileOutcomePayload {
            using C = std::remove_cvref_t<decltype(c)>;
            if constexpr (std::is_same_v<C, Outcome::Fresh>)
                return {.status = "fresh", .profile = toPayload(c.profile)};
            else if constexpr (std::is_same_v<C, Outcome::Stale>)
                return {.status = "stale", .profile = toPayload(c.profile)};
            else if constexpr (std::is_same_v<C, Outcome::Missing>)
                return {.status = "missing"};
            else
                return {.status = "error", .errorMessage = c.message};
        },
        outcome.value());
}

SearchResultPayload toPayload(const model::SearchResult& hit)
{
    return {.id = hit.id, .kind = entryName(hit.kind), .code = hit.code, .name = hit.name};
}

LinkedEtfPayload toPayload(const model::LinkedEtf& etf)
{
    return {.code = etf.code, .name = etf.name};
}

FundReferenceObservationPayload toPayload(const model::FundReferenceObservation& o)
{
    return {.code = o.code,
            .basis = entryName(o.basis),
            .referenceNAV = o.referenceNAV,
            .referenceChangeRate = o.referenceChangeRate,
            .dataEpochDay = o.dataEpochDay,
            .quoteTimeMillis = o.quoteTimeMillis,
            .referenceCode = o.referenceCode,
            .referenceName = o.referenceName,
            .fetchState = entryName(o.fetchState)};
}

} // namespace lkx::marketdata::bridge
