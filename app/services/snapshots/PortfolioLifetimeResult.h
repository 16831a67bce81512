#pragma once

#include "core/common/Record.h"
#include "core/performance/PortfolioLifetimeReturnCalculator.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace larkspur::services {

// One position's line of a lifetime result: a fund of one account, or a stock holding.
struct LifetimeDetail {
    static constexpr std::string_view kFundKind = "基金";
    static constexpr std::string_view kStockKind = "股票";

    // A fund line: the account's lower-case id, "|", the fund code; a stock line: the account's
    // upper-case id, "|", the secid. The identity of the line in lists.
    std::string id{};
    std::string name{};
    std::string code{};
    std::string kind{};
    // Absent when it cannot be proven.
    std::optional<double> realized{};
    double dividend = 0.0;
    bool complete = false;
    // Why the line is incomplete; absent when it is complete.
    std::optional<std::string> reason{};
    // Every cycle of the position is closed.
    bool cleared = false;
    // The latest close among its cycles (epoch milliseconds), also while another cycle is open.
    std::optional<std::int64_t> clearedAt{};

    static constexpr std::string_view kTypeName = "LifetimeDetail";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = LifetimeDetail;
        return lkx::common::FieldList{field("id", &R::id),
                                      field("name", &R::name),
                                      field("code", &R::code),
                                      field("kind", &R::kind),
                                      field("realized", &R::realized),
                                      field("dividend", &R::dividend),
                                      field("complete", &R::complete),
                                      field("reason", &R::reason),
                                      field("cleared", &R::cleared),
                                      field("clearedAt", &R::clearedAt)};
    }
    LKX_RECORD(LifetimeDetail)
};

// The lifetime figures of one account or of all accounts: holding profit plus every realised
// profit plus every cash dividend, over the cash ever invested, with one line per position.
struct PortfolioLifetimeResult {
    double lifetimeProfit = 0.0;
    double holdingProfit = 0.0;
    // The sum of the realised profits that are known.
    double realizedProfit = 0.0;
    double cashDividend = 0.0;
    // Absent when any line's invested cost is unknown; 0 without lines.
    std::optional<double> investedCost{};
    // Per cent; only for a complete figure with a known, positive invested cost.
    std::optional<double> lifetimeRate{};
    bool complete = false;
    // Holdings of unknown cost plus incomplete lines.
    std::int32_t unprovableCount = 0;
    // Fund lines first, then stock lines.
    std::vector<LifetimeDetail> details{};

    static PortfolioLifetimeResult from(const lkx::performance::PortfolioLifetimeReturnSummary& summary,
                                        std::vector<LifetimeDetail> details)
    {
        return {.lifetimeProfit = summary.lifetimeTotalProfit,
                .holdingProfit = summary.holdingProfit,
                .realizedProfit = summary.realizedProfit,
                .cashDividend = summary.cashDividend,
                .investedCost = summary.cumulativeInvestedCost,
                .lifetimeRate = summary.lifetimeReturnRate,
                .complete = summary.complete,
                .unprovableCount = summary.unprovablePositionCount,
                .details = std::move(details)};
    }

    static constexpr std::string_view kTypeName = "PortfolioLifetimeResult";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using R = PortfolioLifetimeResult;
        return lkx::common::FieldList{field("lifetimeProfit", &R::lifetimeProfit),
                                      field("holdingProfit", &R::holdingProfit),
                                      field("realizedProfit", &R::realizedProfit),
                                      field("cashDividend", &R::cashDividend),
                                      field("investedCost", &R::investedCost),
                                      field("lifetimeRate", &R::lifetimeRate),
                                      field("complete", &R::complete),
                                      field("unprovableCount", &R::unprovableCount),
                                      field("details", &R::details)};
    }
    LKX_RECORD(PortfolioLifetimeResult)
};

} // namespace larkspur::services
