#include "core/holdings/AssetClassAllocationCalculator.h"

#include "core/common/Text.h"
#include "core/quotes/UnicodeText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace lkx::holdings {

namespace {

constexpr double kPercentScale = 100.0;
// Sums of percentages above 100.0001 are scaled down.
constexpr double kOverflowRatio = 1.000001;
constexpr double kConservationTolerance = 0.000001;

constexpr std::array<AssetClass, 6> kClasses = {AssetClass::STOCK, AssetClass::BOND,    AssetClass::GOLD,
                                                AssetClass::CASH,  AssetClass::DEPOSIT, AssetClass::OTHER};

double usable(double value)
{
    return value > 0.0 && std::isfinite(value) ? value : 0.0;
}

bool contains(std::string_view text, std::string_view needle)
{
    return text.find(needle) != std::string_view::npos;
}

bool containsAny(std::string_view text, std::initializer_list<std::string_view> needles)
{
    return std::any_of(needles.begin(), needles.end(), [&](std::string_view n) { return contains(text, n); });
}

bool isFoldedSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string displayName(const std::optional<std::string>& name, const std::string& code)
{
    return name && !name->empty() ? *name : code;
}

// Codes in the order first added, each once.
class OrderedCodes {
  public:
    void add(const std::string& code)
    {
        if (seen_.insert(code).second)
            order_.push_back(code);
    }
    const std::vector<std::string>& codes() const { return order_; }
    std::int32_t count() const { return static_cast<std::int32_t>(order_.size()); }

  private:
    std::unordered_set<std::string> seen_;
    std::vector<std::string> order_;
};

struct ContributionKeyHash {
    std::size_t operator()(const AssetClassHoldingContribution& c) const
    {
        std::size_t h = std::hash<std::string>{}(c.code);
        h = common::hashCombine(h, std::hash<std::string>{}(c.name));
        h = common::hashCombine(h, static_cast<std::size_t>(c.assetClass));
        return common::hashCombine(h, c.isListed ? 1 : 0);
    }
};

struct ContributionKeyEqual {
    bool operator()(const AssetClassHoldingContribution& a, const AssetClassHoldingContribution& b) const
    {
        return a.assetClass == b.assetClass && a.isListed == b.isListed && a.code == b.code && a.name == b.name;
    }
};

struct ListedClass {
    AssetClass assetClass;
    AssetClassificationQuality quality;
};

} // namespace

const AssetClassAllocationCalculator& AssetClassAllocationCalculator::shared()
{
    static const AssetClassAllocationCalculator instance;
    return instance;
}

AssetClassAllocationCalculator::AssetClassAllocationCalculator()
    : goldContractCodes_{"AU9999",  "AU9995",   "AU100G",   "AU50G", "AU(T+D)",
                         "AU(T+5)", "MAU(T+D)", "IAU(T+D)", "SHAU",  "SHAUY"}
{
}

std::optional<std::string>
AssetClassAllocationCalculator::normalizeTypeText(const std::optional<std::string>& text) const
{
    if (!text)
        return std::nullopt;
    const std::string trimmed = common::trimUnicodeWhiteSpace(*text);
    std::string out;
    out.reserve(trimmed.size());
    bool inRun = false;
    for (char c : trimmed) {
        if (isFoldedSpace(c)) {
            if (!inRun)
                out.push_back(' ');
            inRun = true;
        } else {
            out.push_back(c);
            inRun = false;
        }
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

AssetClass AssetClassAllocationCalculator::mainClass(const std::optional<std::string>& typeText) const
{
    const auto text = normalizeTypeText(typeText);
    if (!text)
        return AssetClass::OTHER;
    if (containsAny(*text, {"债券", "固收"}))
        return AssetClass::BOND;
    if (containsAny(*text, {"股票", "混合", "指数"}))
        return AssetClass::STOCK;
    return AssetClass::OTHER;
}

FundClassification AssetClassAllocationCalculator::classifyFund(const FundAssetClassInput& fund) const
{
    const auto typeText = normalizeTypeText(fund.typeLabel);
    const std::optional<std::string> indexCode =
        fund.indexCode ? std::optional(quotes::toUpperCase(common::trimUnicodeWhiteSpace(*fund.indexCode)))
                       : std::nullopt;
    const std::optional<std::string> indexName =
        fund.indexName ? std::optional(common::trimUnicodeWhiteSpace(*fund.indexName)) : std::nullopt;
    const auto typeHas = [&](std::initializer_list<std::string_view> needles) {
        return typeText && containsAny(*typeText, needles);
    };
    const auto indexNameHas = [&](std::initializer_list<std::string_view> needles) {
        return indexName && containsAny(*indexName, needles);
    };

    // 1. Gold. A stock fund merely named after gold miners is not gold.
    const bool goldByName =
        fund.name && containsAny(*fund.name, {"黄金", "贵金属"}) && !(typeText && contains(*typeText, "股票"));
    if ((indexCode && goldContractCodes_.contains(*indexCode)) || indexNameHas({"黄金", "上海金", "贵金属"}) ||
        typeHas({"黄金", "贵金属"}) || goldByName)
        return ExactClassification{AssetClass::GOLD};
    // 2. Other precious metals.
    if (indexNameHas({"白银", "铂", "钯"}) || (indexCode && indexCode->starts_with("AG")))
        return ExactClassification{AssetClass::OTHER};
    // 3. Money funds.
    if (typeHas({"货币", "现金管理"}))
        return ExactClassification{AssetClass::CASH};
    // 4. Commodities.
    if (typeHas({"商品"}))
        return ExactClassification{AssetClass::OTHER};

    // 5. Penetration by the published percentages.
    if (fund.allocation) {
        const std::array<std::optional<double>, 3> percents = {
            fund.allocation->stockPercent, fund.allocation->bondPercent, fund.allocation->cashPercent};
        bool anyPresent = false;
        bool usableValues = true;
        bool partial = false;
        double sum = 0.0;
        for (const auto& p : percents) {
            if (!p) {
                partial = true;
                continue;
            }
            anyPresent = true;
            if (!std::isfinite(*p) || *p < 0.0)
                usableValues = false;
            else
                sum += *p;
        }
        if (anyPresent && usableValues && sum > 0.0) {
            const double ratio = sum / kPercentScale;
            const bool overflow = ratio > kOverflowRatio;
            const auto fraction = [&](const std::optional<double>& p) {
                const double value = p.value_or(0.0);
                return overflow ? value / sum : value / kPercentScale;
            };
            PenetratedClassification out;
            out.stockFraction = fraction(percents[0]);
            out.bondFraction = fraction(percents[1]);
            out.cashFraction = fraction(percents[2]);
            out.remainderFraction = overflow ? 0.0 : std::max(0.0, 1.0 - ratio);
            out.quality = overflow  ? AssetClassificationQuality::NORMALIZED_OVERFLOW
                          : partial ? AssetClassificationQuality::PARTIAL_ALLOCATION
                                    : AssetClassificationQuality::PENETRATED;
            out.remainderClass = mainClass(typeText);
            if (fund.allocationQuarter) {
                std::string quarter = common::trimUnicodeWhiteSpace(*fund.allocationQuarter);
                if (!quarter.empty())
                    out.allocationQuarter = std::move(quarter);
            }
            return out;
        }
    }

    // 6. Type estimate; 7. nothing.
    if (typeText)
        return EstimatedClassification{mainClass(typeText)};
    return Unclassified{};
}

AssetClassAllocationResult AssetClassAllocationCalculator::calculate(const AssetClassAllocationInput& input) const
{
    std::array<double, kClasses.size()> totals{};
    const auto book = [&](AssetClass k, double amount) { totals[static_cast<std::size_t>(k)] += amount; };
    std::vector<AssetClassHoldingContribution> raw;
    OrderedCodes fallbackCodes;
    OrderedCodes overflowCodes;
    OrderedCodes staleCodes;
    std::vector<std::string> quarters;
    double penetratedAmount = 0.0;
    double estimatedAmount = 0.0;
    double unclassifiedAmount = 0.0;
    std::int32_t valuationMissingCount = 0;
    double expected = 0.0;

    const double cash = usable(input.cashAmount);
    const double demand = usable(input.demandDepositAmount);
    const double term = usable(input.termDepositAmount);
    expected += cash + demand + term;
    if (cash > 0.0) {
        book(AssetClass::CASH, cash);
        raw.push_back({AssetClass::CASH, "", "账户可用余额", cash, false});
    }
    if (demand > 0.0) {
        book(AssetClass::DEPOSIT, demand);
        raw.push_back({AssetClass::DEPOSIT, "", "活期存款", demand, false});
    }
    if (term > 0.0) {
        book(AssetClass::DEPOSIT, term);
        raw.push_back({AssetClass::DEPOSIT, "", "定期存款本金", term, false});
    }

    for (const auto& fund : input.funds) {
        if (fund.isProfileStale)
            staleCodes.add(fund.code);
        if (!fund.hasValuation)
            ++valuationMissingCount;
        const double a = usable(fund.amount);
        expected += a;
        const std::string name = displayName(fund.name, fund.code);
        const auto classification = classifyFund(fund);
        if (const auto* exact = std::get_if<ExactClassification>(&classification)) {
            book(exact->assetClass, a);
            raw.push_back({exact->assetClass, fund.code, name, a, false});
        } else if (const auto* split = std::get_if<PenetratedClassification>(&classification)) {
            const std::array<std::pair<AssetClass, double>, 4> parts = {
                std::pair{AssetClass::STOCK, split->stockFraction}, std::pair{AssetClass::BOND, split->bondFraction},
                std::pair{AssetClass::CASH, split->cashFraction},
                std::pair{split->remainderClass, split->remainderFraction}};
            for (const auto& [k, f] : parts)
                book(k, a * f);
            if (split->quality == AssetClassificationQuality::NORMALIZED_OVERFLOW)
                overflowCodes.add(fund.code);
            if (split->allocationQuarter)
                quarters.push_back(*split->allocationQuarter);
            penetratedAmount += a;
            for (const auto& [k, f] : parts) {
                const double part = a * f;
                if (part > 0.0)
                    raw.push_back({k, fund.code, name, part, false});
            }
        } else if (const auto* estimate = std::get_if<EstimatedClassification>(&classification)) {
            book(estimate->assetClass, a);
            fallbackCodes.add(fund.code);
            raw.push_back({estimate->assetClass, fund.code, name, a, false});
            estimatedAmount += a;
        } else {
            book(AssetClass::OTHER, a);
            fallbackCodes.add(fund.code);
            raw.push_back({AssetClass::OTHER, fund.code, name, a, false});
            unclassifiedAmount += a;
        }
    }

    for (const auto& item : input.listed) {
        const double a = usable(item.amount);
        expected += a;
        ListedClass decided{AssetClass::STOCK, AssetClassificationQuality::EXACT_RULE};
        if (item.fundTypeLabel || item.fundIndexCode || item.fundIndexName) {
            FundAssetClassInput asFund;
            asFund.code = item.code;
            asFund.name = item.name;
            asFund.typeLabel = item.fundTypeLabel;
            asFund.indexCode = item.fundIndexCode;
            asFund.indexName = item.fundIndexName;
            const auto classification = classifyFund(asFund);
            if (const auto* exact = std::get_if<ExactClassification>(&classification))
                decided = {exact->assetClass, AssetClassificationQuality::EXACT_RULE};
            else if (const auto* estimate = std::get_if<EstimatedClassification>(&classification))
                decided = {estimate->assetClass, AssetClassificationQuality::TYPE_ESTIMATED};
        } else {
            const std::string n = item.name ? common::trimUnicodeWhiteSpace(*item.name) : std::string();
            const std::string s = item.securityType ? common::trimUnicodeWhiteSpace(*item.securityType) : std::string();
            const std::string upperN = quotes::toUpperCase(n);
            const std::string upperS = quotes::toUpperCase(s);
            const bool fundLike = containsAny(upperN, {"ETF", "LOF"}) || containsAny(upperS, {"ETF", "LOF"}) ||
                                  contains(n, "基金") || contains(s, "基金");
            if (fundLike) {
                AssetClass k = AssetClass::STOCK;
                if (containsAny(n, {"黄金", "贵金属"}))
                    k = AssetClass::GOLD;
                else if (containsAny(n, {"国债", "债券", "转债"}))
                    k = AssetClass::BOND;
                else if (containsAny(n, {"货币", "理财", "保证金"}))
                    k = AssetClass::CASH;
                decided = {k, AssetClassificationQuality::NAME_ESTIMATED};
            }
        }
        book(decided.assetClass, a);
        if (decided.quality == AssetClassificationQuality::NAME_ESTIMATED)
            estimatedAmount += a;
        raw.push_back({decided.assetClass, item.code, displayName(item.name, item.code), a, true});
        if (!item.hasValuation)
            ++valuationMissingCount;
    }

    double total = 0.0;
    for (double t : totals)
        total += t;
    for (double t : totals)
        if (!std::isfinite(t) || t < 0.0)
            throw std::logic_error("asset class bucket must be finite and non-negative");
    if (!(std::fabs(total - expected) <= kConservationTolerance * std::max(1.0, total)))
        throw std::logic_error("asset class buckets must conserve the snapshot total");

    AssetClassAllocationResult result;
    for (AssetClass k : kClasses) {
        const double amount = totals[static_cast<std::size_t>(k)];
        result.buckets.push_back({k, amount, total > 0.0 ? amount / total : 0.0});
    }

    std::vector<std::string> cleanQuarters;
    for (const auto& q : quarters) {
        std::string trimmed = common::trimUnicodeWhiteSpace(q);
        if (!trimmed.empty())
            cleanQuarters.push_back(std::move(trimmed));
    }
    std::sort(cleanQuarters.begin(), cleanQuarters.end());
    if (!cleanQuarters.empty()) {
        result.oldestAllocationQuarter = cleanQuarters.front();
        result.newestAllocationQuarter = cleanQuarters.back();
    }

    std::unordered_map<AssetClassHoldingContribution, std::size_t, ContributionKeyHash, ContributionKeyEqual> groups;
    for (const auto& c : raw) {
        const auto [it, inserted] = groups.try_emplace(c, result.contributions.size());
        if (inserted)
            result.contributions.push_back(c);
        else
            result.contributions[it->second].amount += c.amount;
    }

    result.totalAmount = total;
    result.penetratedAmount = penetratedAmount;
    result.estimatedAmount = estimatedAmount;
    result.unclassifiedAmount = unclassifiedAmount;
    result.valuationMissingCount = valuationMissingCount;
    result.fallbackUniqueFundCount = fallbackCodes.count();
    result.normalizedOverflowCount = overflowCodes.count();
    result.normalizedOverflowCodes = overflowCodes.codes();
    result.fallbackFundCodes = fallbackCodes.codes();
    result.staleProfileCount = staleCodes.count();
    return result;
}

} // namespace lkx::holdings
