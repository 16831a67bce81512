#pragma once

#include "marketdata/bridge/FundDetailPayloads.h"
#include "marketdata/bridge/FundPayloads.h"
#include "marketdata/bridge/HoldingImportPayloads.h"
#include "marketdata/bridge/MarketPayloads.h"
#include "marketdata/bridge/TrustedValuationPayloads.h"

#include <optional>
#include <vector>

// Every payload record, and the conversions of lists and optional values built from the single
// conversions above (declared first, so these templates see all of them).
namespace lkx::marketdata::bridge {

// Each element converted; order and length kept.
template <class T> auto toPayloads(const std::vector<T>& items)
{
    std::vector<decltype(toPayload(items.front()))> out;
    out.reserve(items.size());
    for (const auto& item : items)
        out.push_back(toPayload(item));
    return out;
}

// Absent stays absent.
template <class T> auto toPayload(const std::optional<T>& value) -> std::optional<decltype(toPayload(*value))>
{
    if (value)
        return toPayload(*value);
    return std::nullopt;
}

} // namespace lkx::marketdata::bridge
