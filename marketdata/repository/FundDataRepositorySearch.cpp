#include "core/common/Text.h"
#include "core/quotes/UnicodeText.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/repository/FundDataRepositoryState.h"

#include <cstdint>

namespace lkx::marketdata::repository {

using model::SearchResult;

namespace {

std::string linkedEtfKey(const std::string& code)
{
    return cache::cacheKey("linked-etf", code);
}

std::string trackingIndexKey(const std::optional<std::string>& exchange, const std::optional<std::string>& code,
                             const std::optional<std::string>& name)
{
    return cache::cacheKey("tracking-index-nav",
                           exchange.value_or("") + "-" + code.value_or("") + "-" + name.value_or(""));
}

void eraseAll(std::string& text, std::string_view part)
{
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
}

// The index-search hit chosen for the caller's normalised code and name: the first rule that
// matches any hit wins, each rule scanning the hits in order.
const SearchResult& chooseIndexHit(const std::vector<SearchResult>& hits, const std::optional<std::string>& code,
                                   const std::optional<std::string>& name)
{
    using Rule = bool (*)(const SearchResult&, const std::optional<std::string>&, const std::optional<std::string>&);
    const Rule rules[] = {
        [](const SearchResult& hit, const std::optional<std::string>& c, const std::optional<std::string>&) {
            const auto h = FundDataRepository::normalizeIndexText(hit.code);
            return c && h && *h == *c;
        },
        [](const SearchResult& hit, const std::optional<std::string>& c, const std::optional<std::string>&) {
            const auto point = hit.code.rfind('.');
            const std::string tail = point == std::string::npos ? hit.code : hit.code.substr(point + 1);
            const auto h = FundDataRepository::normalizeIndexText(tail);
            return c && h && *h == *c;
        },
        [](const SearchResult& hit, const std::optional<std::string>&, const std::optional<std::string>& n) {
            const auto h = FundDataRepository::normalizeIndexText(hit.name);
            return n && h && *h == *n;
        },
        [](const SearchResult& hit, const std::optional<std::string>&, const std::optional<std::string>& n) {
            const auto h = FundDataRepository::normalizeIndexText(hit.name);
            return n && h && (h->find(*n) != std::string::npos || n->find(*h) != std::string::npos);
        },
    };
    for (Rule rule : rules) {
        for (const SearchResult& hit : hits) {
            if (rule(hit, code, name))
                return hit;
        }
    }
    return hits.front();
}

} // namespace

std::vector<SearchResult> FundDataRepository::search(const std::string& keyword, std::stop_token stop)
{
    State& s = *state_;
    infrastructure::throwIfStopRequested(stop);
    std::vector<SearchResult> hits = s.sources.search->search(keyword, stop);
    // Exchange-traded pure ETFs become stock hits in place, so they are recorded by their secid.
    // One resolution after another, as each may ask the mobile API.
    for (SearchResult& hit : hits) {
        if (hit.kind != model::HoldingKind::FUND || !model::ListedFundClassifier::normalizeListedFundCode(hit.code))
            continue;
        const model::ListedFundTypeResolution resolution = resolveListedFundType(hit.code, stop);
        const auto* resolved = resolution.get<model::ListedFundTypeResolution::Resolved>();
        if (!resolved || resolved->type != model::ListedFundType::PURE_ETF)
            continue;
        if (auto secid = model::ListedFundClassifier::listedFundSecid(hit.code))
            hit = SearchResult{"stock_" + *secid, model::HoldingKind::STOCK, *secid, hit.name};
    }
    return hits;
}

std::optional<model::LinkedEtf> FundDataRepository::fetchLinkedEtf(const std::string& code, std::stop_token stop)
{
    State& s = *state_;
    const std::string key = linkedEtfKey(code);
    if (auto held = s.cache->value<model::LinkedEtf>(key, CACHE_TTL_SECONDS)) {
        if (held->code.empty())
            return std::nullopt;
        return held;
    }

    infrastructure::throwIfStopRequested(stop);
    // An answer that reports an error fails and stores nothing, so the next call asks again.
    const model::LinkedEtf linked = s.sources.linkedEtf->fetchLinkedEtf(code, s.deviceId, stop);
    s.cache->set(key, linked);
    if (linked.code.empty())
        return std::nullopt;
    return linked;
}

std::optional<std::string> FundDataRepository::resolveTrackingIndexSecid(const std::optional<std::string>& exchange,
                                                                         const std::optional<std::string>& code,
                                                                         const std::optional<std::string>& name,
                                                                         std::stop_token stop)
{
    State& s = *state_;
    const auto candidates = config::MarketDataConfig::indexNavigationSecidCandidates(exchange, code, name);
    if (!candidates.empty())
        return candidates.front();

    const std::string key = trackingIndexKey(exchange, code, name);
    if (auto held = s.cache->value<std::string>(key, CACHE_TTL_SECONDS)) {
        if (held->empty())
            return std::nullopt;
        return held;
    }

    std::vector<std::string> queries;
    for (const auto& raw : {name, code}) {
        if (!raw)
            continue;
        std::string query = common::trimUnicodeWhiteSpace(*raw);
        if (!query.empty() && query != "--")
            queries.push_back(std::move(query));
    }
    const auto normalizedCode = normalizeIndexText(code);
    const auto normalizedName = normalizeIndexText(name);

    for (const std::string& query : queries) {
        infrastructure::throwIfStopRequested(stop);
        const std::vector<SearchResult> hits = s.sources.indexSearch->search(query, stop);
        if (hits.empty())
            continue;
        const SearchResult& chosen = chooseIndexHit(hits, normalizedCode, normalizedName);
        s.cache->set(key, chosen.code);
        return chosen.code;
    }
    s.cache->set(key, std::string());
    return std::nullopt;
}

std::optional<std::string> FundDataRepository::normalizeIndexText(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    std::string out = quotes::toUpperCase(*text);
    for (std::string_view part : {"指数", " ", "-", "_", "."})
        eraseAll(out, part);
    if (out.empty())
        return std::nullopt;
    return out;
}

} // namespace lkx::marketdata::repository
