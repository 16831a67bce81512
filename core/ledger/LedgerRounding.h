#pragma once

#include "core/common/Record.h"

#include <cmath>
#include <optional>

namespace lkx::ledger {

// Two ledger values closer than this are the same value.
inline constexpr double LEDGER_CONFIRM_TOLERANCE = 0.000001;
// A share count at or below this counts as none.
inline constexpr double kShareEpsilon = 0.000000001;

// The one rounding rule of the ledger: money to 2 decimals, NAVs, prices and shares to 4.
// The scaled value is nudged by 0.00001 away from zero so that decimal halves a double
// cannot hold exactly (1.005) round away from zero; then ties go to even.
struct LedgerRounding {
    static double money(double value) { return roundScaled(value, 100.0); }
    static double price(double value) { return roundScaled(value, 10000.0); }
    static double shares(double value) { return roundScaled(value, 10000.0); }

    static bool hasAtMostDecimals(double value, int maxDecimals)
    {
        if (!std::isfinite(value))
            return false;
        const double factor = std::pow(10.0, maxDecimals);
        const double scaled = factor * value;
        return std::fabs(scaled - std::nearbyint(scaled)) <= 0.00001;
    }

  private:
    static double roundScaled(double value, double scale)
    {
        if (!std::isfinite(value))
            return value;
        double scaled = value * scale;
        scaled += scaled >= 0.0 ? 0.00001 : -0.00001;
        return nearestEven(scaled) / scale;
    }

    // std::nearbyint in the default rounding mode (ties to even), inline: without SSE4.1 it is a
    // library call for every figure of every projected day. Adding 2^52 leaves no fraction bits,
    // so the addition itself rounds; the sign is put back so that -0.3 gives -0.0 as nearbyint does.
    static double nearestEven(double x)
    {
        constexpr double kNoFractionBits = 4503599627370496.0; // 2^52
        const double magnitude = std::fabs(x);
        if (!(magnitude < kNoFractionBits))
            return x;
        return std::copysign((magnitude + kNoFractionBits) - kNoFractionBits, x);
    }
};

// True only when both are present and differ by less than the confirm tolerance.
inline bool approximatelyEqualLedgerValues(std::optional<double> lhs, std::optional<double> rhs)
{
    return lhs && rhs && std::fabs(*lhs - *rhs) < LEDGER_CONFIRM_TOLERANCE;
}

LKX_ENUM(ToleranceLevel, INFO, CONFIRM_REQUIRED)

struct ToleranceVerdict {
    ToleranceLevel level = ToleranceLevel::INFO;
    std::optional<double> systemValue{};
    std::optional<double> userValue{};
    // User minus system, unrounded; 0 when either side is absent.
    double difference = 0.0;

    static constexpr std::string_view kTypeName = "ToleranceVerdict";
    static constexpr auto fields()
    {
        using common::field;
        using R = ToleranceVerdict;
        return lkx::common::FieldList{field("level", &R::level), field("systemValue", &R::systemValue),
                                      field("userValue", &R::userValue), field("difference", &R::difference)};
    }
    LKX_RECORD(ToleranceVerdict)
};

} // namespace lkx::ledger
