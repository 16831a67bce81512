#include "marketdata/model/FundType.h"

#include "core/common/Text.h"
#include "core/quotes/UnicodeText.h"

#include <array>

namespace lkx::marketdata::model {

namespace {

constexpr std::array<std::string_view, 1> kExcludedListedPrefixes{"519"};
constexpr std::array<std::string_view, 5> kShanghaiListedPrefixes{"50", "51", "52", "56", "58"};
constexpr std::array<std::string_view, 3> kShenzhenListedPrefixes{"15", "16", "18"};

template <std::size_t N> bool startsWithAny(std::string_view code, const std::array<std::string_view, N>& prefixes)
{
    for (auto p : prefixes)
        if (code.starts_with(p))
            return true;
    return false;
}

bool isPlaceholder(std::string_view text)
{
    return text.empty() || text == "--";
}

std::string trimmedOrEmpty(const std::optional<std::string>& text)
{
    return text ? common::trimUnicodeWhiteSpace(*text) : std::string();
}

} // namespace

std::optional<std::string> FundTypeReference::riskLabel() const
{
    if (!riskLevel)
        return std::nullopt;
    switch (*riskLevel) {
    case 1:
        return "低风险";
    case 2:
        return "中低风险";
    case 3:
        return "中风险";
    case 4:
        return "中高风险";
    case 5:
        return "高风险";
    default:
        return std::nullopt;
    }
}

std::optional<int> ListedFundClassifier::marketOf(std::string_view code)
{
    if (startsWithAny(code, kExcludedListedPrefixes))
        return std::nullopt;
    if (startsWithAny(code, kShanghaiListedPrefixes))
        return 1;
    if (startsWithAny(code, kShenzhenListedPrefixes))
        return 0;
    return std::nullopt;
}

std::optional<std::string> ListedFundClassifier::normalizeListedFundCode(std::string_view rawCode)
{
    const std::string trimmed = common::trimUnicodeWhiteSpace(rawCode);
    if (trimmed.empty())
        return std::nullopt;
    std::string_view rest = trimmed;
    std::optional<int> givenMarket;
    if (rest.size() >= 2 && rest[1] == '.' && (rest[0] == '0' || rest[0] == '1')) {
        givenMarket = rest[0] - '0';
        rest.remove_prefix(2);
    }
    if (!quotes::isDecimalDigits(rest, 6))
        return std::nullopt;
    const auto market = marketOf(rest);
    if (!market || (givenMarket && *givenMarket != *market))
        return std::nullopt;
    return std::string(rest);
}

std::optional<std::string> ListedFundClassifier::listedFundSecid(std::string_view rawCode)
{
    const auto code = normalizeListedFundCode(rawCode);
    if (!code)
        return std::nullopt;
    return std::to_string(*marketOf(*code)) + "." + *code;
}

bool ListedFundClassifier::hasListedFundCapability(std::string_view rawCode)
{
    return normalizeListedFundCode(rawCode).has_value();
}

ListedFundType ListedFundClassifier::resolveAuthoritativeType(std::string_view rawCode,
                                                              const ListedFundAuthority& authority)
{
    const std::string label = quotes::toUpperCase(trimmedOrEmpty(authority.typeLabel));
    const std::string typeCode = trimmedOrEmpty(authority.typeCode);
    if (label.find("货币") != std::string::npos || label.find("理财") != std::string::npos)
        return ListedFundType::MONEY_WEALTH;
    if (label.find("REIT") != std::string::npos)
        return ListedFundType::REIT;
    if (isPlaceholder(label) && isPlaceholder(typeCode))
        return ListedFundType::UNKNOWN;

    const bool exchangeFlag = trimmedOrEmpty(authority.isexchg) == "1";
    const std::string listing = trimmedOrEmpty(authority.listTexch);
    const bool listingFlag = listing == "1" || listing == "2";
    if (normalizeListedFundCode(rawCode)) {
        if (exchangeFlag)
            return ListedFundType::PURE_ETF;
        return listingFlag ? ListedFundType::LOF : ListedFundType::OTHER;
    }
    // The service calls the fund listed, but its code is no listed-fund code.
    return exchangeFlag || listingFlag ? ListedFundType::UNKNOWN : ListedFundType::OTHER;
}

FundTypeReferenceOutcome FundTypeClassifier::classify(std::string_view code, ListedFundType type,
                                                      const std::optional<FundTypeReference>& reference)
{
    using O = FundTypeReferenceOutcome;
    if (reference && reference->typeLabel && quotes::containsIgnoringCase(*reference->typeLabel, "封闭"))
        return O::Unsupported{reference, std::nullopt};
    switch (type) {
    case ListedFundType::PURE_ETF:
    case ListedFundType::MONEY_WEALTH:
    case ListedFundType::REIT:
        return O::Unsupported{reference ? reference : FundTypeReference{.code = common::trimUnicodeWhiteSpace(code)},
                              std::nullopt};
    case ListedFundType::LOF:
    case ListedFundType::OTHER:
        if (reference)
            return O::Supported{reference};
        return O::Unknown{};
    case ListedFundType::UNKNOWN:
        break;
    }
    return O::Unknown{};
}

FundConfirmationKind FundConfirmationTiming::kindOf(std::optional<std::string_view> typeCode)
{
    return typeCode && common::trimUnicodeWhiteSpace(*typeCode) == "007" ? FundConfirmationKind::QDII
                                                                         : FundConfirmationKind::STANDARD;
}

std::int32_t FundConfirmationTiming::lagTradingDays(FundConfirmationKind kind)
{
    return kind == FundConfirmationKind::QDII ? QDII_LAG_TRADING_DAYS : STANDARD_LAG_TRADING_DAYS;
}

std::int32_t FundConfirmationTiming::lagTradingDays(std::optional<std::string_view> typeCode)
{
    return lagTradingDays(kindOf(typeCode));
}

std::int32_t FundConfirmationTiming::lagTradingDays(std::optional<std::int32_t> subscriptionConfirmationLagTradingDays,
                                                    std::optional<std::string_view> typeCode)
{
    const auto own = subscriptionConfirmationLagTradingDays;
    if (own && *own >= 1 && *own <= 10)
        return *own;
    return lagTradingDays(typeCode);
}

std::int32_t FundConfirmationTiming::lagTradingDays(const std::optional<FundTypeReference>& reference)
{
    if (!reference)
        return STANDARD_LAG_TRADING_DAYS;
    std::optional<std::string_view> typeCode;
    if (reference->typeCode)
        typeCode = *reference->typeCode;
    return lagTradingDays(reference->subscriptionConfirmationLagTradingDays, typeCode);
}

} // namespace lkx::marketdata::model
