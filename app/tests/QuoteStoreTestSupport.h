#pragma once

#include "TestSupport.h"
#include "app/models/StoreContext.h"
#include "app/models/tests/StoreTestSupport.h"
#include "app/services/QuoteStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace larkspur::quotestoretesting {

using domain::ZuzuroVaroDar::FundQuote;
using domain::ZuzuroVaroDar::StockQuote;
using lkx::marketdata::bridge::FundAssetProfileOutcomePayload;
using lkx::marketdata::bridge::FundAssetProfilePayload;
using lkx::marketdata::bridge::FundQuotePayload;
using lkx::marketdata::bridge::FundQuoteResultPayload;
using lkx::marketdata::bridge::FundValuationBatchPayload;
using lkx::marketdata::model::FundTypeReference;

// 2026-06-15 10:00 China time, a Monday in session.
constexpr std::int64_t kMonday10am = 1'781'488'800'000;

inline FundQuote fundQuote(const std::string& code, double nav)
{
    return FundQuote{.code = code, .unitNAV = nav};
}

inline StockQuote stockQuote(const std::string& secid, double latest)
{
    return StockQuote{.secid = secid, .latest = latest, .previousClose = latest};
}

inline FundAssetProfileOutcomePayload profileOutcome(std::string status, std::optional<std::string> code,
                                                     std::optional<std::string> error = std::nullopt)
{
    FundAssetProfileOutcomePayload outcome{.status = std::move(status), .errorMessage = std::move(error)};
    if (code)
        outcome.profile = FundAssetProfilePayload{.code = *code, .stockPercent = 80.0};
    return outcome;
}

// A deterministic market-data client: answers per code from its tables, fails what the test
// says, and records every call ("kind:argument") in call order. Called from workers.
class ScriptedQuoteClient final : public domain::QuoteStoreMarketDataClient {
  public:
    // Unset entries fail (fund quotes, batch) or answer nothing (stocks, types).
    std::map<std::string, double> fundNavs;
    std::map<std::string, double> batchNavs;
    bool batchFails = false;
    std::map<std::string, double> stockPrices;
    std::optional<std::vector<FundAssetProfileOutcomePayload>> profiles = std::vector<FundAssetProfileOutcomePayload>{};
    std::map<std::string, std::optional<FundTypeReference>> types;
    std::int32_t navLag = 2;
    // Runs inside every call after it is recorded (a gate, a delay); safe to replace while calls run.
    void setBeforeCall(std::function<void(const std::string&)> hook)
    {
        std::lock_guard lock(mutex_);
        beforeCall_ = hook ? std::make_shared<std::function<void(const std::string&)>>(std::move(hook)) : nullptr;
    }

    std::vector<std::string> calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<std::string> callsOf(const std::string& kind) const
    {
        std::vector<std::string> found;
        for (const auto& call : calls())
            if (call.rfind(kind + ":", 0) == 0)
                found.push_back(call.substr(kind.size() + 1));
        return found;
    }
    void clearCalls()
    {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

    FundValuationBatchPayload fetchFundValuationBatch(const std::vector<std::string>& codes, bool force,
                                                      std::stop_token) override
    {
        record("batch:" + join(codes) + (force ? "!" : ""));
        if (batchFails)
            throw std::runtime_error("批量估值不可用");
        FundValuationBatchPayload batch{.generation = "gv-1", .fetchedAtEpochMillis = 1};
        for (const auto& code : codes) {
            FundQuoteResultPayload result{.code = code};
            if (const auto nav = batchNavs.find(code); nav != batchNavs.end())
                result.quote = FundQuotePayload{.code = code, .unitNAV = nav->second};
            batch.quotes.push_back(result);
        }
        return batch;
    }
    std::map<std::string, StockQuote> fetchStockQuotes(const std::vector<std::string>& secids, double maxAge,
                                                       std::stop_token) override
    {
        record("stocks:" + join(secids) + "@" + std::to_string(static_cast<int>(maxAge)));
        std::map<std::string, StockQuote> quotes;
        for (const auto& secid : secids)
            if (const auto price = stockPrices.find(secid); price != stockPrices.end())
                quotes[secid] = stockQuote(secid, price->second);
        return quotes;
    }
    std::vector<FundAssetProfileOutcomePayload> fetchFundAssetProfiles(const std::vector<std::string>& codes, bool,
                                                                       std::stop_token) override
    {
        record("profiles:" + join(codes));
        if (!profiles)
            throw std::runtime_error("资产配置不可用");
        return *profiles;
    }
    std::optional<FundTypeReference> listedFundType(const std::string& secid, std::stop_token) override
    {
        record("type:" + secid);
        const auto found = types.find(secid);
        return found == types.end() ? std::nullopt : found->second;
    }
    FundQuote fetchResolvedFundQuote(const std::string& code, bool allowEstimate, bool force, std::stop_token) override
    {
        record("quote:" + code + (allowEstimate ? "~" : "") + (force ? "!" : ""));
        const auto nav = fundNavs.find(code);
        if (nav == fundNavs.end())
            throw std::runtime_error("基金行情不可用");
        return fundQuote(code, nav->second);
    }
    std::int32_t navLagTradingDays(const std::string& code, std::stop_token) override
    {
        record("lag:" + code);
        return navLag;
    }

  private:
    static std::string join(const std::vector<std::string>& values)
    {
        std::string text;
        for (const auto& v : values)
            text += (text.empty() ? "" : ",") + v;
        return text;
    }
    void record(const std::string& call)
    {
        std::shared_ptr<std::function<void(const std::string&)>> hook;
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(call);
            hook = beforeCall_;
        }
        if (hook)
            (*hook)(call);
    }

    mutable std::mutex mutex_;
    std::shared_ptr<std::function<void(const std::string&)>> beforeCall_;
    std::vector<std::string> calls_;
};

// The loop's waits, fired by the test: it sees each requested delay and advances its clock.
class ManualQuoteStoreTimer final : public QuoteStoreTimer {
  public:
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        delays.push_back(delay);
        pending = std::move(fire);
    }
    void stop() override { pending = {}; }
    bool armed() const { return static_cast<bool>(pending); }
    std::chrono::milliseconds lastDelay() const
    {
        return delays.empty() ? std::chrono::milliseconds(-1) : delays.back();
    }
    void fire()
    {
        auto f = std::move(pending);
        pending = {};
        ASSERT_TRUE(f) << "no wait pending";
        f();
    }

    std::vector<std::chrono::milliseconds> delays;
    std::function<void()> pending;
};

// Records the after-refresh duties; the draft references finish at once.
class RecordingRefreshDuties final : public RefreshDuties {
  public:
    void checkHoldingAlerts(const RefreshDutyInputs& inputs) override
    {
        steps.push_back("alerts");
        alertFundQuotes = inputs.fundDatas.size();
    }
    void refreshDraftReferences(const FundQuoteMap&, std::stop_token, std::function<void()> done) override
    {
        steps.push_back("drafts");
        done();
    }
    services::LedgerFrozenState writeSnapshots(const RefreshDutyInputs&) override
    {
        steps.push_back("snapshots");
        services::LedgerFrozenState state;
        state.frozenFundCodes.insert("000009");
        return state;
    }

    std::vector<std::string> steps;
    std::size_t alertFundQuotes = 0;
};

// Valuations stand-in: records what it was asked and answers a snapshot carrying the inputs the
// publication decides (state, last success, batch generation).
struct RecordingValuation {
    struct Call {
        domain::MacTrustedValuationRefreshState state;
        std::optional<std::int64_t> lastSuccess;
        std::string generation;
        std::size_t stockQuotes = 0;
        std::optional<double> allProfit;
        std::map<std::string, std::int64_t> navLags;
    };
    std::vector<Call> calls;
    bool fails = false;

    QuoteStoreValuationBuilder builder()
    {
        return [this](const auto&, const auto&, const auto&, const auto&, const FundValuationBatchPayload& batch,
                      const auto& stockQuotes, const auto& navLags, std::int64_t nowMs,
                      std::optional<std::int64_t> lastSuccess, domain::MacTrustedValuationRefreshState state,
                      const domain::TrustedValuationAdapter::ScopeFacts& facts) {
            calls.push_back({state, lastSuccess, batch.generation, stockQuotes.size(),
                             facts(std::nullopt).cumulativeProfit, navLags});
            if (fails)
                throw std::runtime_error("估值组装失败");
            return domain::MacTrustedValuationSnapshot{.generation = batch.generation,
                                                       .fetchedAt = nowMs,
                                                       .lastSuccessfulRefreshAt = lastSuccess,
                                                       .refreshState = state};
        };
    }
};

// A quote store over a real store file, a scripted client, a fake clock and manual waits.
struct QuoteStoreFixture {
    explicit QuoteStoreFixture(bool withContext = true)
    {
        client = std::make_shared<ScriptedQuoteClient>();
        if (withContext)
            context = std::make_unique<models::StoreContext>(dir.store());
        makeStore();
    }

    void makeStore()
    {
        auto timerOwned = std::make_unique<ManualQuoteStoreTimer>();
        timer = timerOwned.get();
        QuoteStoreDependencies d;
        d.marketDataClient = client;
        d.valuation = valuation.builder();
        d.nowProvider = [this] { return nowMs; };
        d.autoRefreshInterval = [this](std::int64_t) { return interval; };
        d.timer = std::move(timerOwned);
        d.groupPause = [pauses = pauses](std::chrono::nanoseconds, std::stop_token) { ++*pauses; };
        d.listedFundSecid = [](const std::string& code) -> std::optional<std::string> {
            if (code.rfind("51", 0) == 0)
                return "1." + code;
            return std::nullopt;
        };
        store = std::make_unique<QuoteStore>(*preferences, std::move(d));
        if (context)
            store->configure(context.get(), &duties);
    }

    // Runs a refresh entry point and the event loop until it reports its end.
    template <class Start> void await(Start start)
    {
        bool done = false;
        start([&done] { done = true; });
        ASSERT_TRUE(testing::processEventsUntil([&] { return done; }));
    }
    void refreshPrices()
    {
        await([this](QuoteStore::Done d) { store->refreshPrices(std::move(d)); });
    }
    void refreshMissing()
    {
        await([this](QuoteStore::Done d) { store->refreshMissing(std::move(d)); });
    }

    template <class R> void add(R row)
    {
        context->upsert(row);
        context->save();
    }
    models::Fund fund(int n, const std::string& code, int walletN = 1)
    {
        auto f = models::testing::fund(n, walletN);
        f.code = code;
        add(f);
        return f;
    }
    models::Stock stock(int n, const std::string& secid, int walletN = 1)
    {
        auto s = models::testing::stock(n, walletN);
        s.secid = secid;
        add(s);
        return s;
    }
    void watch(const std::string& code, const std::string& kind)
    {
        models::WatchedFund w{.code = code, .name = code, .kind = kind, .createdAt = 1};
        context->insert(w);
        context->save();
    }

    models::testing::TempDir dir;
    testing::TempPreferences preferences;
    std::unique_ptr<models::StoreContext> context;
    std::shared_ptr<ScriptedQuoteClient> client;
    RecordingValuation valuation;
    RecordingRefreshDuties duties;
    ManualQuoteStoreTimer* timer = nullptr;
    std::int64_t nowMs = kMonday10am;
    std::optional<double> interval = 300.0;
    // Shared: a stopped refresh's worker may still pause after the test has moved on.
    std::shared_ptr<std::atomic<int>> pauses = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<QuoteStore> store;
};

} // namespace larkspur::quotestoretesting
