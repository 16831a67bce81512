#pragma once

#include "core/common/Record.h"
#include "core/ledger/LedgerEnums.h"

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lkx::ledger {

// A position cycle of any asset ledger. The two flags are independent: a soft-deleted cycle may
// still report itself active, so the lifecycle rules test both.
template <class T>
concept AssetLedgerCycle = requires(const T& c)
{
    {
        c.id
        } -> std::convertible_to<std::string_view>;
    {
        c.walletId
        } -> std::convertible_to<std::string_view>;
    {
        c.isActive()
        } -> std::convertible_to<bool>;
    {
        c.isDeleted()
        } -> std::convertible_to<bool>;
};

// A recorded fact (trade, dividend) of any asset ledger, attached to one cycle.
template <class F>
concept AssetLedgerFact = requires(const F& f)
{
    {
        f.positionCycleId
        } -> std::convertible_to<std::string_view>;
    {
        f.isDeleted()
        } -> std::convertible_to<bool>;
};

// The rules of a position-cycle ledger that do not depend on the kind of asset; the stock ledger
// builds its own lifecycle on these. Stateless: every operation is a pure function.
class AssetLedgerLifecycle {
  public:
    // One holding: an asset within an account, as the caller identifies it.
    struct Key {
        std::string walletId{};
        std::string assetId{};

        static constexpr std::string_view kTypeName = "Key";
        static constexpr auto fields()
        {
            using common::field;
            return lkx::common::FieldList{field("walletId", &Key::walletId), field("assetId", &Key::assetId)};
        }
        LKX_RECORD(Key)
    };

    // The live, active cycles of the holding, in input order; keyOf is asked only for cycles that
    // pass both flag tests. Several open cycles of one holding all come back.
    template <std::ranges::input_range Cycles, class KeyOf>
    requires AssetLedgerCycle<std::ranges::range_value_t<Cycles>>
    static std::vector<std::ranges::range_value_t<Cycles>> findOpenCycles(const Cycles& cycles, const Key& key,
                                                                          KeyOf&& keyOf)
    {
        std::vector<std::ranges::range_value_t<Cycles>> open;
        for (const auto& cycle : cycles) {
            if (cycle.isDeleted() || !cycle.isActive())
                continue;
            if (std::invoke(keyOf, cycle) == key)
                open.push_back(cycle);
        }
        return open;
    }

    // The first open cycle of the holding in input order.
    template <std::ranges::input_range Cycles, class KeyOf>
    requires AssetLedgerCycle<std::ranges::range_value_t<Cycles>>
    static std::optional<std::ranges::range_value_t<Cycles>> findOpenCycle(const Cycles& cycles, const Key& key,
                                                                           KeyOf&& keyOf)
    {
        for (const auto& cycle : cycles) {
            if (cycle.isDeleted() || !cycle.isActive())
                continue;
            if (std::invoke(keyOf, cycle) == key)
                return cycle;
        }
        return std::nullopt;
    }

    // True when the holding has no cycle at all; closed and deleted cycles count as having one.
    template <std::ranges::input_range Cycles, class KeyOf>
    requires AssetLedgerCycle<std::ranges::range_value_t<Cycles>>
    static bool migrationNeeded(const Cycles& cycles, const Key& key, KeyOf&& keyOf)
    {
        for (const auto& cycle : cycles)
            if (std::invoke(keyOf, cycle) == key)
                return false;
        return true;
    }

    // The live facts of one cycle, in input order.
    template <std::ranges::input_range Facts>
    requires AssetLedgerFact<std::ranges::range_value_t<Facts>>
    static std::vector<std::ranges::range_value_t<Facts>> factsOf(const Facts& facts, std::string_view cycleId)
    {
        std::vector<std::ranges::range_value_t<Facts>> result;
        for (const auto& fact : facts)
            if (std::string_view(fact.positionCycleId) == cycleId && !fact.isDeleted())
                result.push_back(fact);
        return result;
    }

    // Closes the old cycle as calibrated with a partial history, then builds the calibrated
    // successor; the callbacks decide every other field. Returns (closed, new).
    template <AssetLedgerCycle T, class CloseOld, class BuildNew>
    static std::pair<T, T> calibrate(const T& old, std::int64_t closedAtMillis, CloseOld&& closeOld,
                                     BuildNew&& buildNew)
    {
        T closed = std::invoke(closeOld, old, closedAtMillis, LedgerCloseReason::CALIBRATED,
                               LedgerHistoryCompleteness::PARTIAL);
        T fresh = std::invoke(buildNew, LedgerOpeningType::CALIBRATED);
        return {std::move(closed), std::move(fresh)};
    }

    // An active cycle takes any fact; a closed one only a dividend dated on or before its close
    // day, since a dividend earned while the position was held may be recorded after it closed.
    template <AssetLedgerCycle T>
    static bool canAttachFact(const T& cycle, bool isDividend, std::int64_t factDateEpochDay,
                              std::optional<std::int64_t> closeDateEpochDay)
    {
        if (cycle.isActive())
            return true;
        return isDividend && closeDateEpochDay.has_value() && *closeDateEpochDay >= factDateEpochDay;
    }
};

} // namespace lkx::ledger
