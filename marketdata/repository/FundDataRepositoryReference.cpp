#include "core/common/Text.h"
#include "core/quotes/HkMutualFundCapability.h"
#include "core/quotes/UnicodeText.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/Diagnostics.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/repository/FundDataRepositoryState.h"

#include <new>

namespace lkx::marketdata::repository {

using error::MarketDataError;
using model::FundTypeReference;
using model::ListedFundTypeResolution;

namespace {

std::string detailKey(const std::string& code, const std::string& datePart)
{
    return cache::cacheKey("detail", code + "-" + datePart);
}

// "listed-probe-" holds the reference, or an empty optional as the mark of a code the mobile API
// does not know.
using ListedProbe = std::optional<FundTypeReference>;
std::string listedProbeKey(const std::string& code)
{
    return cache::cacheKey("listed-probe", code);
}

// "listed-type-" holds the resolution, or an empty optional as the same mark.
using ListedTypeEntry = std::optional<ListedFundTypeResolution::Resolved>;
std::string listedTypeKey(const std::string& code)
{
    return cache::cacheKey("listed-type", code);
}

bool isFiveOrSixDigits(std::string_view text)
{
    return quotes::isDecimalDigits(text, 5) || quotes::isDecimalDigits(text, 6);
}

} // namespace

model::FundDetail FundDataRepository::fetchFundDetail(const std::string& code, std::stop_token stop)
{
    State& s = *state_;
    if (s.hkCapabilityRepository && quotes::HkMutualFundCandidate::isCandidate(code)) {
        const auto cached = s.hkCapabilityRepository->cachedCapability(code);
        if (cached && cached->identity == model::HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND)
            throw MarketDataError::HkFund(std::string(model::HkFundErrorCodes::DETAIL_UNSUPPORTED),
                                          "互认基金请走 Quote/History 能力路由");
    }

    // The mobile API tells the current NAV date, so a new NAV fetches the detail again.
    std::string datePart = cacheKeyPart(std::nullopt);
    try {
        infrastructure::throwIfStopRequested(stop);
        const provider::FundLatestNavParsed parsed = s.sources.quotes->fetchLatestQuoteParsed(code, stop);
        s.storeTypeReference(code, parsed.typeReference);
        datePart = cacheKeyPart(parsed.quote.navDate);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        infrastructure::diagnosticFailure("ZuzuroVaroDar 详情 navDate 探测失败，退回拉取: ", e);
    }

    const std::string key = detailKey(code, datePart);
    if (auto held = s.cache->value<model::FundDetail>(key, CACHE_TTL_SECONDS))
        return *held;

    infrastructure::throwIfStopRequested(stop);
    model::FundDetail detail = s.sources.details->fetchFundDetail(code, stop);
    s.cache->set(key, detail);
    if (s.detailDiskCache) {
        try {
            s.detailDiskCache->save(detail, code);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            // The detail is answered from memory; only the copy for the next start is lost.
            infrastructure::diagnosticFailure("ZuzuroVaroDar 详情磁盘缓存写入失败: ", e);
        }
    }
    return detail;
}

std::optional<FundTypeReference> FundDataRepository::fundTypeReference(const std::string& code, std::stop_token stop)
{
    State& s = *state_;
    if (auto held = s.cache->value<FundTypeReference>(funddata::fundTypeKey(code), CACHE_TTL_SECONDS))
        return held;
    infrastructure::throwIfStopRequested(stop);
    auto reference = s.sources.search->findFundType(code, stop);
    if (reference)
        s.cache->set(funddata::fundTypeKey(code), *reference);
    return reference;
}

std::optional<FundTypeReference> FundDataRepository::fundConfirmationReference(const std::string& rawCode,
                                                                               std::stop_token stop)
{
    State& s = *state_;
    const std::string code = common::trimUnicodeWhiteSpace(rawCode);
    if (code.empty())
        return std::nullopt;
    if (auto held = s.cache->value<FundTypeReference>(funddata::fundConfirmationKey(code), CACHE_TTL_SECONDS))
        return held;

    try {
        infrastructure::throwIfStopRequested(stop);
        const provider::FundLatestNavParsed parsed = s.sources.quotes->fetchLatestQuoteParsed(code, stop);
        s.storeTypeReference(code, parsed.typeReference);
        return parsed.typeReference;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        infrastructure::diagnosticFailure("ZuzuroVaroDar 确认节奏探测失败，回退基金类型: ", e);
    }
    auto reference = fundTypeReference(code, stop);
    if (reference)
        s.cache->set(funddata::fundConfirmationKey(code), *reference);
    return reference;
}

std::optional<FundTypeReference> FundDataRepository::listedFundType(const std::string& secid, std::stop_token stop)
{
    State& s = *state_;
    const auto point = secid.find('.');
    if (point == std::string::npos)
        return std::nullopt;
    const std::string code = common::trimUnicodeWhiteSpace(std::string_view(secid).substr(point + 1));
    if (!isFiveOrSixDigits(code))
        return std::nullopt;

    if (auto held = s.cache->value<ListedProbe>(listedProbeKey(code), CACHE_TTL_SECONDS))
        return *held;

    try {
        infrastructure::throwIfStopRequested(stop);
        const provider::FundLatestNavParsed parsed = s.sources.quotes->fetchLatestQuoteParsed(code, stop);
        s.cache->set(listedProbeKey(code), ListedProbe(parsed.typeReference));
        s.storeTypeReference(code, parsed.typeReference);
        return parsed.typeReference;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        if (funddata::isUnknownFundAnswer(e))
            s.cache->set(listedProbeKey(code), ListedProbe());
        else
            infrastructure::diagnosticFailure("ZuzuroVaroDar 场内基金探测失败: ", e);
    }
    return std::nullopt;
}

ListedFundTypeResolution FundDataRepository::resolveListedFundType(const std::string& rawCode, std::stop_token stop)
{
    State& s = *state_;
    const std::string code = common::trimUnicodeWhiteSpace(rawCode);

    if (s.hkCapabilityRepository && quotes::HkMutualFundCandidate::isCandidate(code)) {
        try {
            const model::HkFundCapabilityResult capability = s.hkCapabilityRepository->capability(code, false, stop);
            if (capability.identity == model::HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND &&
                capability.currencyCapability == model::HkFundCurrencyCapability::SUPPORTED_CNY)
                return ListedFundTypeResolution::Resolved{model::ListedFundType::OTHER,
                                                          FundTypeReference{.code = code, .typeLabel = "香港互认基金"}};
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            infrastructure::diagnosticFailure("ZuzuroVaroDar 互认类型前置探测失败: ", e);
        }
    }

    if (auto held = s.cache->value<ListedTypeEntry>(listedTypeKey(code), CACHE_TTL_SECONDS)) {
        if (*held)
            return **held;
        return ListedFundTypeResolution::FetchFailed{};
    }

    try {
        infrastructure::throwIfStopRequested(stop);
        const provider::FundLatestNavParsed parsed = s.sources.quotes->fetchLatestQuoteParsed(code, stop);
        const model::ListedFundAuthority authority{parsed.isexchg, parsed.listTexch, parsed.typeReference.typeLabel,
                                                   parsed.typeReference.typeCode};
        ListedFundTypeResolution::Resolved resolved{
            model::ListedFundClassifier::resolveAuthoritativeType(code, authority), parsed.typeReference};
        s.cache->set(listedTypeKey(code), ListedTypeEntry(resolved));
        s.storeTypeReference(code, parsed.typeReference);
        return resolved;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        if (funddata::isUnknownFundAnswer(e))
            s.cache->set(listedTypeKey(code), ListedTypeEntry());
        else
            infrastructure::diagnosticFailure("ZuzuroVaroDar 场内类型解析失败: ", e);
        return ListedFundTypeResolution::FetchFailed{funddata::messageOf(e)};
    }
}

} // namespace lkx::marketdata::repository
