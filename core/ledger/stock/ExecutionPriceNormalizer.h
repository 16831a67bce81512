#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace lkx::ledger::stock {

// Maps a raw execution price of a day onto the adjusted basis of the security's daily closes;
// nothing when that day's transform is unknown. The current day's snapshot passes the identity.
using ExecutionPriceNormalizer = std::function<std::optional<double>(std::int64_t epochDay, double rawPrice)>;

} // namespace lkx::ledger::stock
