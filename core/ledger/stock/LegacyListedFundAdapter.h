#pragma once

#include "core/common/Record.h"
#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"
#include "core/ledger/stock/ExecutionPriceNormalizer.h"
#include "core/ledger/stock/StockPositionCycle.h"
#include "core/ledger/stock/StockTransaction.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lkx::ledger::stock {

// Restates an exchange-priced fund cycle of the fund ledger as stock records, but only when every
// transaction is provably an exchange trade at a known execution price on a priced day, or a plain
// cash dividend. It never guesses a price or a day.
struct LegacyListedFundAdapter {
    struct ReasonCodes {
        static constexpr std::string_view BASELINE_UNPROVABLE = "LEGACY_BASELINE_UNPROVABLE";
        static constexpr std::string_view TRADE_DATE_UNPROVABLE = "LEGACY_TRADE_DATE_UNPROVABLE";
        static constexpr std::string_view TRADE_PRICE_UNPROVABLE = "LEGACY_TRADE_PRICE_UNPROVABLE";
        static constexpr std::string_view OFFICIAL_NAV_NOT_EXECUTION = "LEGACY_OFFICIAL_NAV_NOT_EXECUTION";
        static constexpr std::string_view DIVIDEND_REINVEST_UNSUPPORTED = "LEGACY_DIVIDEND_REINVEST_UNSUPPORTED";
        static constexpr std::string_view DIVIDEND_UNPROVABLE = "LEGACY_DIVIDEND_UNPROVABLE";
        static constexpr std::string_view FACT_TYPE_UNSUPPORTED = "LEGACY_FACT_TYPE_UNSUPPORTED";
    };

    // Every transaction converted and the baseline carried over.
    struct Compatible {
        StockPositionCycle stockCycle{};
        std::vector<StockTransaction> stockTransactions{};

        static constexpr std::string_view kTypeName = "Compatible";
        static constexpr auto fields()
        {
            using common::field;
            return lkx::common::FieldList{field("stockCycle", &Compatible::stockCycle),
                                          field("stockTransactions", &Compatible::stockTransactions)};
        }
        LKX_RECORD(Compatible)
    };

    // What could be converted, why the rest could not, and the first day whose figures it affects.
    struct Unknown {
        std::optional<StockPositionCycle> provableCycle{};
        std::vector<StockTransaction> provableTransactions{};
        std::string reasonCode{};
        std::int64_t affectedFromEpochDay = 0;

        static constexpr std::string_view kTypeName = "Unknown";
        static constexpr auto fields()
        {
            using common::field;
            return lkx::common::FieldList{field("provableCycle", &Unknown::provableCycle),
                                          field("provableTransactions", &Unknown::provableTransactions),
                                          field("reasonCode", &Unknown::reasonCode),
                                          field("affectedFromEpochDay", &Unknown::affectedFromEpochDay)};
        }
        LKX_RECORD(Unknown)
    };

    using Adaptation = std::variant<Compatible, Unknown>;

    // pricedDays: the days on which the fund has a daily close.
    static Adaptation adapt(const FundPositionCycle& cycle, std::span<const FundTransaction> transactions,
                            std::span<const std::int64_t> pricedDays, std::string_view normalizedSecid);

    // The realised spread of each fund cycle, keyed by its id; nothing when any cycle cannot be
    // adapted or has no computable spread.
    static std::optional<std::map<std::string, double>>
    realizedSpreadByCycle(std::span<const FundPositionCycle> cycles, std::span<const FundTransaction> transactions,
                          std::span<const std::int64_t> pricedDays, std::string_view normalizedSecid,
                          const ExecutionPriceNormalizer& normalizeExecutionPrice);
};

} // namespace lkx::ledger::stock
