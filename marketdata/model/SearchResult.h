#pragma once

#include "marketdata/model/SerialForm.h"

#include <string>

namespace lkx::marketdata::model {

// What a search hit is: a fund (by fund code), a stock or listed fund, or an index (by secid).
LKX_ENUM(HoldingKind, FUND, STOCK, INDEX)
LKX_SERIAL_NAMES(HoldingKind, "fund", "stock", "index")

struct SearchResult {
    std::string id{};
    HoldingKind kind = HoldingKind::STOCK;
    std::string code{};
    std::string name{};

    // A hit with the id "<kind>_<code>", so hits of different kinds never share an id.
    static SearchResult of(HoldingKind kind, std::string code, std::string name)
    {
        std::string id = std::string(serialName(kind)) + "_" + code;
        return {std::move(id), kind, std::move(code), std::move(name)};
    }

    static constexpr std::string_view kTypeName = "SearchResult";
    static constexpr auto fields()
    {
        using common::field;
        return lkx::common::FieldList{field("id", &SearchResult::id), field("kind", &SearchResult::kind),
                                      field("code", &SearchResult::code), field("name", &SearchResult::name)};
    }
    LKX_RECORD(SearchResult)
};

} // namespace lkx::marketdata::model
