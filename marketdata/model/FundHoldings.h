#pragma once

#include "core/common/Record.h"
#include "marketdata/model/StockQuote.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace lkx::marketdata::model {

// One stock held by a fund; its weight is per cent of net assets.
struct FundHolding {
    std::string code{};
    std::string market{};
    std::string name{};
    double weight = 0.0;

    // Market number, a point and the code, exactly as given ("116" and "00700" give "116.00700").
    std::string secid() const { return market + "." + code; }

    static constexpr std::string_view kTypeName = "FundHolding";
    static constexpr auto fields()
    {
        using common::field;
        return lkx::common::FieldList{field("code", &FundHolding::code), field("market", &FundHolding::market),
                                      field("name", &FundHolding::name), field("weight", &FundHolding::weight)};
    }
    LKX_RECORD(FundHolding)
};

// A fund's largest stock holdings as its latest report lists them (report period like "2025Q2").
struct FundHoldings {
    std::string fundCode{};
    std::string reportQuarter{};
    std::optional<double> stockPosition{};
    std::vector<FundHolding> stocks{};

    static constexpr std::string_view kTypeName = "FundHoldings";
    static constexpr auto fields()
    {
        using common::field;
        using H = FundHoldings;
        return lkx::common::FieldList{field("fundCode", &H::fundCode), field("reportQuarter", &H::reportQuarter),
                                      field("stockPosition", &H::stockPosition), field("stocks", &H::stocks)};
    }
    LKX_RECORD(FundHoldings)
};

// One holding joined with its stock's change today.
struct HoldingQuote {
    std::string name{};
    std::string code{};
    std::string market{};
    double weight = 0.0;
    std::optional<double> changeRate{};

    static constexpr std::string_view kTypeName = "HoldingQuote";
    static constexpr auto fields()
    {
        using common::field;
        using Q = HoldingQuote;
        return lkx::common::FieldList{field("name", &Q::name), field("code", &Q::code), field("market", &Q::market),
                                      field("weight", &Q::weight), field("changeRate", &Q::changeRate)};
    }
    LKX_RECORD(HoldingQuote)
};

// One row per holding, in order; the change rate comes from the quote under the holding's secid,
// and a holding without a quote keeps its row with no change rate.
std::vector<HoldingQuote> joinHoldingQuotes(const FundHoldings& holdings,
                                            const std::unordered_map<std::string, StockQuote>& quotesBySecid);

} // namespace lkx::marketdata::model
