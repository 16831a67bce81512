#pragma once

#include "app/domain/MarketClock.h"
#include "app/models/Alert.h"
#include "app/models/Fund.h"
#include "app/models/Stock.h"
#include "app/services/RefreshDuties.h"

#include <QString>
#include <QVariantMap>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace larkspur {

namespace models {
class StoreContext;
}

class UserNotificationCenter;

// A refused alert edit; what() is the user's text.
class AlertError : public std::runtime_error {
  public:
    enum class Code { thresholdInvalid };

    explicit AlertError(Code code);
    Code code() const { return code_; }

  private:
    Code code_;
};

// Keeps the user's price and profit alerts and evaluates them after every quote refresh,
// posting one desktop notification each time an alert's condition becomes true. GUI thread only.
//
// The edits work on row values: the alert editor writes the row (upsert, or remove after
// deleteAlert) and saves. A refused edit leaves the row as it was.
class AlertService {
  public:
    explicit AlertService(UserNotificationCenter& notifications,
                          const domain::MarketClock& clock = domain::MarketClock::system());

    // A new enabled-or-not alert linked to the given holding or watched code; not stored yet.
    models::Alert createAlert(models::AlertType type, double threshold, bool enabled, const models::Fund* fund,
                              const models::Stock* stock, std::optional<std::string> watchedCode,
                              std::optional<std::string> watchedKind) const;
    void updateAlert(models::Alert& alert, double threshold) const;
    // Flips `enabled` and re-arms the alert, so one whose condition still holds fires again.
    void toggleAlert(models::Alert& alert) const;
    // Unlinks the alert from its holding, ahead of the editor deleting the row.
    void deleteAlert(models::Alert& alert) const;

    // Evaluates every enabled alert of the given holdings and every enabled alert on a watched
    // code against one refresh's quotes, notifies on each new crossing, then writes the changed
    // flags and saves the context once. A missing figure leaves an alert as it was.
    void checkHoldingAlerts(models::StoreContext& context, const std::vector<models::Fund>& funds,
                            const std::vector<models::Stock>& stocks, const FundQuoteMap& fundDataMap,
                            const StockQuoteMap& stockDataMap, const ListedFundSecids& listedFundSecids);
    void checkHoldingAlerts(models::StoreContext& context, const RefreshDutyInputs& inputs)
    {
        checkHoldingAlerts(context, inputs.funds, inputs.stocks, inputs.fundDatas, inputs.stockDatas,
                           inputs.listedFundSecids);
    }

  private:
    // The figures of one target; absent when unknown, never 0.
    struct AlertValue {
        std::optional<double> currentProfit{};
        std::optional<double> changeRate{};
        std::optional<double> currentPrice{};
        std::optional<double> basePrice{};
    };

    static std::optional<bool> isTriggered(const models::Alert& alert, const AlertValue& value);
    // Notifies on a new crossing and moves the flag; true when the flag changed.
    bool checkAndNotify(models::Alert& alert, const AlertValue& value, const std::string& name,
                        const std::optional<std::string>& fundId, const std::optional<std::string>& stockId);
    void postNotification(const QString& title, const QString& body, const QVariantMap& userInfo);

    UserNotificationCenter& notifications_;
    domain::MarketClock clock_;
};

} // namespace larkspur
