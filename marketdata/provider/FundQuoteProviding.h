#pragma once

#include "core/common/Record.h"
#include "marketdata/model/FundQuote.h"
#include "marketdata/model/FundType.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace lkx::marketdata::provider {

// A fund's latest official NAV as the mobile fund service reports it, with the type facts of the
// same answer and its two exchange-listing flags exactly as received.
struct FundLatestNavParsed {
    model::FundQuote quote{};
    model::FundTypeReference typeReference{};
    std::optional<std::string> isexchg{};
    std::optional<std::string> listTexch{};

    static constexpr std::string_view kTypeName = "FundLatestNavParsed";
    static constexpr auto fields()
    {
        using common::field;
        using P = FundLatestNavParsed;
        return lkx::common::FieldList{field("quote", &P::quote), field("typeReference", &P::typeReference),
                                      field("isexchg", &P::isexchg), field("listTexch", &P::listTexch)};
    }
    LKX_RECORD(FundLatestNavParsed)
};

// The purchase fee rates of a fund, per cent (0.15 means 0.15 %).
struct PurchaseFeeReference {
    std::string code{};
    std::optional<double> rate{};
    std::optional<double> sourceRate{};
    std::int64_t fetchedAt = 0; // epoch milliseconds

    static constexpr std::string_view kTypeName = "PurchaseFeeReference";
    static constexpr auto fields()
    {
        using common::field;
        using R = PurchaseFeeReference;
        return lkx::common::FieldList{field("code", &R::code), field("rate", &R::rate),
                                      field("sourceRate", &R::sourceRate), field("fetchedAt", &R::fetchedAt)};
    }
    LKX_RECORD(PurchaseFeeReference)
};

// A fund's latest official NAV and purchase fee rates from one outside service.
// Blocking; a triggered stop token ends a call with OperationCancelled.
class FundQuoteProviding {
  public:
    virtual ~FundQuoteProviding() = default;

    // The mobile answer: the quote with the type facts of the same answer. Fails when it has no
    // usable NAV.
    virtual FundLatestNavParsed fetchLatestQuoteParsed(const std::string& code, std::stop_token stop = {}) const = 0;
    // The second road to the quote; fails only when the transport fails.
    virtual model::FundQuote fetchQuote(const std::string& code, std::stop_token stop = {}) const = 0;
    virtual PurchaseFeeReference fetchPurchaseFeeReference(const std::string& code,
                                                           std::stop_token stop = {}) const = 0;
};

} // namespace lkx::marketdata::provider
