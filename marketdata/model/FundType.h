#pragma once

#include "core/common/Record.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

namespace lkx::marketdata::model {

LKX_ENUM(ListedFundType, PURE_ETF, LOF, MONEY_WEALTH, REIT, OTHER, UNKNOWN)

// The mobile fund service's own fields about a fund: ISEXCHG, LISTTEXCH, FTYPE and FUNDTYPE.
struct ListedFundAuthority {
    std::optional<std::string> isexchg{};
    std::optional<std::string> listTexch{};
    std::optional<std::string> typeLabel{};
    std::optional<std::string> typeCode{};

    static constexpr std::string_view kTypeName = "ListedFundAuthority";
    static constexpr auto fields()
    {
        using common::field;
        using A = ListedFundAuthority;
        return lkx::common::FieldList{field("isexchg", &A::isexchg), field("listTexch", &A::listTexch),
                                      field("typeLabel", &A::typeLabel), field("typeCode", &A::typeCode)};
    }
    LKX_RECORD(ListedFundAuthority)
};

// A fund's type as its own data states it; type code "007" marks a QDII fund.
struct FundTypeReference {
    std::string code{};
    std::optional<std::string> typeLabel{};
    std::optional<std::string> typeCode{};
    std::optional<std::string> indexCode{};
    std::optional<std::string> indexName{};
    std::optional<std::int32_t> riskLevel{};
    std::optional<std::int32_t> subscriptionConfirmationLagTradingDays{};

    // "低风险" to "高风险" for grades 1 to 5; nothing otherwise.
    std::optional<std::string> riskLabel() const;

    static constexpr std::string_view kTypeName = "FundTypeReference";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        using R = FundTypeReference;
        return lkx::common::FieldList{
            required("code", &R::code),
            field("typeLabel", &R::typeLabel),
            field("typeCode", &R::typeCode),
            field("indexCode", &R::indexCode),
            field("indexName", &R::indexName),
            field("riskLevel", &R::riskLevel),
            field("subscriptionConfirmationLagTradingDays", &R::subscriptionConfirmationLagTradingDays)};
    }
    LKX_RECORD(FundTypeReference)
};

// The type of a listed fund, or why it could not be obtained.
class ListedFundTypeResolution {
  public:
    struct Resolved {
        ListedFundType type{};
        std::optional<FundTypeReference> reference{};
        static constexpr std::string_view kTypeName = "Resolved";
        static constexpr auto fields()
        {
            return lkx::common::FieldList{common::required("type", &Resolved::type),
                                          common::required("reference", &Resolved::reference)};
        }
        LKX_RECORD(Resolved)
    };
    struct FetchFailed {
        std::optional<std::string> message{};
        static constexpr std::string_view kTypeName = "FetchFailed";
        static constexpr auto fields()
        {
            return lkx::common::FieldList{common::required("message", &FetchFailed::message)};
        }
        LKX_RECORD(FetchFailed)
    };

    ListedFundTypeResolution(Resolved c) : value_(std::move(c)) {}
    ListedFundTypeResolution(FetchFailed c) : value_(std::move(c)) {}
    template <class Case> const Case* get() const { return std::get_if<Case>(&value_); }
    std::string toString() const
    {
        return std::visit([](const auto& c) { return c.toString(); }, value_);
    }
    friend bool operator==(const ListedFundTypeResolution&, const ListedFundTypeResolution&) = default;
    friend std::ostream& operator<<(std::ostream& os, const ListedFundTypeResolution& r) { return os << r.toString(); }

  private:
    std::variant<Resolved, FetchFailed> value_;
};

// Whether a fund's type allows a regular-investment plan.
class FundTypeReferenceOutcome {
  public:
    struct Supported {
        std::optional<FundTypeReference> reference{};
        static constexpr std::string_view kTypeName = "Supported";
        static constexpr auto fields()
        {
            return lkx::common::FieldList{common::required("reference", &Supported::reference)};
        }
        LKX_RECORD(Supported)
    };
    struct Unsupported {
        std::optional<FundTypeReference> reference{};
        std::optional<std::string> message{};
        static constexpr std::string_view kTypeName = "Unsupported";
        static constexpr auto fields()
        {
            return lkx::common::FieldList{common::required("reference", &Unsupported::reference),
                                          common::required("message", &Unsupported::message)};
        }
        LKX_RECORD(Unsupported)
    };
    struct Unknown {
        friend bool operator==(const Unknown&, const Unknown&) { return true; }
        std::string toString() const { return "Unknown"; }
    };
    struct FetchFailed {
        std::optional<std::string> message{};
        static constexpr std::string_view kTypeName = "FetchFailed";
        static constexpr auto fields()
        {
            return lkx::common::FieldList{common::required("message", &FetchFailed::message)};
        }
        LKX_RECORD(FetchFailed)
    };

    FundTypeReferenceOutcome(Supported c) : value_(std::move(c)) {}
    FundTypeReferenceOutcome(Unsupported c) : value_(std::move(c)) {}
    FundTypeReferenceOutcome(Unknown c) : value_(c) {}
    FundTypeReferenceOutcome(FetchFailed c) : value_(std::move(c)) {}
    template <class Case> const Case* get() const { return std::get_if<Case>(&value_); }
    std::string toString() const
    {
        return std::visit([](const auto& c) { return c.toString(); }, value_);
    }
    friend bool operator==(const FundTypeReferenceOutcome&, const FundTypeReferenceOutcome&) = default;
    friend std::ostream& operator<<(std::ostream& os, const FundTypeReferenceOutcome& o) { return os << o.toString(); }

  private:
    std::variant<Supported, Unsupported, Unknown, FetchFailed> value_;
};

LKX_ENUM(FundConfirmationKind, STANDARD, QDII)

// Which six-digit codes are exchange-listed funds, on which market, and of what kind.
struct ListedFundClassifier {
    // Six-digit listed-fund code, from a bare code or "0."/"1." plus the code on its own market.
    static std::optional<std::string> normalizeListedFundCode(std::string_view rawCode);
    // "1.510300" for a Shanghai listed fund, "0.159915" for a Shenzhen one.
    static std::optional<std::string> listedFundSecid(std::string_view rawCode);
    static bool hasListedFundCapability(std::string_view rawCode);
    static ListedFundType resolveAuthoritativeType(std::string_view rawCode, const ListedFundAuthority& authority);
    // Market number of a bare code by its prefix: 1 Shanghai, 0 Shenzhen, nothing otherwise.
    static std::optional<int> marketOf(std::string_view code);
};

struct FundTypeClassifier {
    static FundTypeReferenceOutcome classify(std::string_view code, ListedFundType type,
                                             const std::optional<FundTypeReference>& reference);
};

// Trading days between the pricing day of a subscription and its confirmation.
struct FundConfirmationTiming {
    static constexpr std::int32_t STANDARD_LAG_TRADING_DAYS = 1;
    static constexpr std::int32_t QDII_LAG_TRADING_DAYS = 2;

    static FundConfirmationKind kindOf(std::optional<std::string_view> typeCode);
    static std::int32_t lagTradingDays(FundConfirmationKind kind);
    static std::int32_t lagTradingDays(std::optional<std::string_view> typeCode);
    // The fund's own lag when it lies within 1 to 10; otherwise the lag of its type code.
    static std::int32_t lagTradingDays(std::optional<std::int32_t> subscriptionConfirmationLagTradingDays,
                                       std::optional<std::string_view> typeCode);
    static std::int32_t lagTradingDays(const std::optional<FundTypeReference>& reference);
};

} // namespace lkx::marketdata::model
