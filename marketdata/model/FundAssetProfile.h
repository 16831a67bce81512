#pragma once

#include "core/common/Record.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <variant>

namespace lkx::marketdata::model {

// Which outside source supplied the allocation figures.
LKX_ENUM(FundAssetProfileSource, MOBILE_ALLOCATION, PINGZHONGDATA)

// A fund's split of net assets at its latest disclosure with its type information. Its JSON form
// is the asset-profile cache's file format (written without defaults, read with unknown keys skipped).
struct FundAssetProfile {
    std::string code{};
    std::optional<std::string> typeLabel{};
    std::optional<std::string> typeCode{};
    std::optional<std::string> indexCode{};
    std::optional<double> stockPercent{};
    std::optional<double> bondPercent{};
    std::optional<double> cashPercent{};
    std::optional<double> netAsset{};
    std::optional<std::string> allocationQuarter{};
    std::int64_t fetchedAtEpochMs = 0;
    FundAssetProfileSource source{};

    // At least one of the three shares is known; net assets and the quarter do not count.
    bool hasAllocation() const { return stockPercent || bondPercent || cashPercent; }

    static constexpr std::string_view kTypeName = "FundAssetProfile";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        using P = FundAssetProfile;
        return lkx::common::FieldList{required("code", &P::code),
                                      field("typeLabel", &P::typeLabel),
                                      field("typeCode", &P::typeCode),
                                      field("indexCode", &P::indexCode),
                                      field("stockPercent", &P::stockPercent),
                                      field("bondPercent", &P::bondPercent),
                                      field("cashPercent", &P::cashPercent),
                                      field("netAsset", &P::netAsset),
                                      field("allocationQuarter", &P::allocationQuarter),
                                      required("fetchedAtEpochMs", &P::fetchedAtEpochMs),
                                      required("source", &P::source)};
    }
    LKX_RECORD(FundAssetProfile)
};

// The answer for one fund code when profiles are asked for.
class FundAssetProfileOutcome {
  public:
    struct Fresh {
        FundAssetProfile profile{};
        static constexpr std::string_view kTypeName = "Fresh";
        static constexpr auto fields() { return lkx::common::FieldList{common::required("profile", &Fresh::profile)}; }
        LKX_RECORD(Fresh)
    };
    struct Stale {
        FundAssetProfile profile{};
        static constexpr std::string_view kTypeName = "Stale";
        static constexpr auto fields() { return lkx::common::FieldList{common::required("profile", &Stale::profile)}; }
        LKX_RECORD(Stale)
    };
    // The sources know neither an allocation nor a type reference for the fund.
    struct Missing {
        friend bool operator==(const Missing&, const Missing&) { return true; }
        std::string toString() const { return "Missing"; }
    };
    struct Error {
        std::optional<std::string> message{};
        static constexpr std::string_view kTypeName = "Error";
        static constexpr auto fields() { return lkx::common::FieldList{common::required("message", &Error::message)}; }
        LKX_RECORD(Error)
    };

    FundAssetProfileOutcome(Fresh c) : value_(std::move(c)) {}
    FundAssetProfileOutcome(Stale c) : value_(std::move(c)) {}
    FundAssetProfileOutcome(Missing c) : value_(c) {}
    FundAssetProfileOutcome(Error c) : value_(std::move(c)) {}

    template <class Case> const Case* get() const { return std::get_if<Case>(&value_); }
    const std::variant<Fresh, Stale, Missing, Error>& value() const { return value_; }
    std::string toString() const
    {
        return std::visit([](const auto& c) { return c.toString(); }, value_);
    }
    friend bool operator==(const FundAssetProfileOutcome&, const FundAssetProfileOutcome&) = default;
    friend std::ostream& operator<<(std::ostream& os, const FundAssetProfileOutcome& o) { return os << o.toString(); }

  private:
    std::variant<Fresh, Stale, Missing, Error> value_;
};

} // namespace lkx::marketdata::model

template <> struct std::hash<lkx::marketdata::model::FundAssetProfileOutcome> {
    std::size_t operator()(const lkx::marketdata::model::FundAssetProfileOutcome& o) const
    {
        using Outcome = lkx::marketdata::model::FundAssetProfileOutcome;
        return std::visit(
            [&](const auto& c) -> std::size_t {
                if constexpr (std::is_same_v<std::remove_cvref_t<decltype(c)>, Outcome::Missing>)
                    return 0x4D15;
                else
                    return lkx::common::hashCombine(o.value().index(), lkx::common::recordHash(c));
            },
            o.value());
    }
};
