#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lkx::holdings {

// Titles, threshold units, default thresholds and notification texts of the price alert types
// ("profit", "loss", "gainRate", "lossRate", "nav"); any other key gets the generic texts.
class AlertContent {
  public:
    static const AlertContent& shared();

    std::string displayName(std::string_view typeRaw) const;
    std::string unitHint(std::string_view typeRaw) const;
    double defaultThreshold(std::string_view typeRaw) const;

    // The holding's name goes in as it is: it is data, and whoever renders the text escapes it.
    // A figure or threshold that is absent or not finite is written "--"; this never fails, so one
    // bad quote cannot stop the alerts after it.
    std::string notificationBody(std::string_view typeRaw, std::string_view name, double threshold,
                                 std::optional<double> currentProfit, std::optional<double> changeRate,
                                 std::optional<double> currentPrice) const;

    // Fixed-point text with 2 or 4 decimals, halves rounded away from zero without the ledger's
    // nudge; the sign comes from the unrounded value ("-0.00"). Absent for NaN and the infinities.
    std::optional<std::string> formatFixed(double value, std::int32_t decimals) const;

  private:
    AlertContent() = default;
};

// Whether a price alert fires. All comparisons include their boundary; a NaN compares false.
class AlertTriggerRules {
  public:
    static const AlertTriggerRules& shared();

    // Absent when the type is unknown or a figure it needs is absent.
    std::optional<bool> isTriggered(std::string_view typeRaw, double threshold, std::optional<double> currentProfit,
                                    std::optional<double> changeRate, std::optional<double> currentPrice,
                                    std::optional<double> basePrice) const;

  private:
    AlertTriggerRules() = default;
};

} // namespace lkx::holdings
