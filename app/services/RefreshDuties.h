#pragma once

#include "app/domain/ZuzuroVaroDar.h"
#include "app/models/Fund.h"
#include "app/models/Stock.h"
#include "app/models/Wallet.h"
#include "app/services/ledger/LedgerFrozenState.h"

#include <functional>
#include <map>
#include <stop_token>
#include <string>
#include <vector>

namespace larkspur {

using FundQuoteMap = std::map<std::string, domain::ZuzuroVaroDar::FundQuote>;   // by fund code
using StockQuoteMap = std::map<std::string, domain::ZuzuroVaroDar::StockQuote>; // by secid
using ListedFundSecids = std::map<std::string, std::string>;                    // fund holding id to secid

// The holdings one refresh worked on and the quotes it has just published.
struct RefreshDutyInputs {
    const std::vector<models::Wallet>& wallets;
    const std::vector<models::Fund>& funds;
    const std::vector<models::Stock>& stocks;
    const FundQuoteMap& fundDatas;
    const StockQuoteMap& stockDatas;
    const ListedFundSecids& listedFundSecids;
};

// The work a refresh does after it has published, in this order: price alerts, reference NAVs
// of pending drafts, then frozen state, snapshot rows and the stale-draft reminder. Everything
// runs on the GUI thread; only the draft references wait on the network, through workers.
class RefreshDuties {
  public:
    virtual ~RefreshDuties() = default;

    virtual void checkHoldingAlerts(const RefreshDutyInputs& inputs) = 0;

    // Writes reference NAVs onto drafts waiting for them and calls `done` on the GUI thread when
    // finished. After `stop`, `done` may never be called.
    virtual void refreshDraftReferences(const FundQuoteMap& fundDatas, std::stop_token stop,
                                        std::function<void()> done) = 0;

    // Answers the frozen state to publish (computed before anything can fail), then writes the
    // day's snapshot rows and sends the stale-draft reminder.
    virtual services::LedgerFrozenState writeSnapshots(const RefreshDutyInputs& inputs) = 0;
};

} // namespace larkspur
