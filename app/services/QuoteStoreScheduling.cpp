#include "app/domain/SharedMarketDataAdapter.h"
#include "app/domain/TrustedValuationAdapter.h"
#include "app/models/StoreContext.h"
#include "app/services/AppLog.h"
#include "app/services/Preferences.h"
#include "app/services/QuoteStore.h"
#include "app/services/WorkerTask.h"
#include "app/services/ledger/LedgerRuntime.h"
#include "app/services/ledger/LedgerStoreAdapter.h"
#include "core/common/Clock.h"
#include "marketdata/facade/MarketDataFacade.h"
#include "marketdata/model/FundType.h"

#include <QTimer>

#include <cmath>
#include <exception>

namespace larkspur {

namespace {

class QtQuoteStoreTimer final : public QuoteStoreTimer {
  public:
    QtQuoteStoreTimer()
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto fire = std::move(fire_);
            fire_ = {};
            if (fire)
                fire();
        });
    }
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        fire_ = std::move(fire);
        timer_.start(delay);
    }
    void stop() override
    {
        timer_.stop();
        fire_ = {};
    }

  private:
    QTimer timer_;
    std::function<void()> fire_;
};

constexpr std::chrono::milliseconds kAutoRefreshOffWait{300'000};
constexpr std::chrono::milliseconds kNoTradingWait{3'600'000};

} // namespace

QuoteStore::QuoteStore(Preferences& preferences, QuoteStoreDependencies dependencies, QObject* parent)
    : QObject(parent), preferences_(preferences), dependencies_(std::move(dependencies)),
      allocationAdapter_(dependencies_.clock ? *dependencies_.clock : domain::MarketClock::system())
{
    auto& d = dependencies_;
    if (!d.marketDataClient)
        d.marketDataClient = std::make_shared<domain::LiveQuoteStoreMarketDataClient>();
    if (!d.nowProvider)
        d.nowProvider = [] { return lkx::common::systemEpochMillis(); };
    if (!d.isOffDay)
        d.isOffDay = lkx::marketdata::time::TradingSessionClock::noOffDays;
    if (!d.autoRefreshInterval) {
        auto clock = std::make_shared<TradingClock>(d.isOffDay, preferences_);
        d.autoRefreshInterval = [clock](std::int64_t epochMs) { return clock->autoRefreshInterval(epochMs); };
    }
    if (!d.timer)
        d.timer = std::make_unique<QtQuoteStoreTimer>();
    if (!d.groupPause)
        d.groupPause = services::RequestScheduler::sleep;
    if (!d.listedFundSecid)
        d.listedFundSecid = [](const std::string& code) {
            return domain::SharedMarketDataAdapter::listedFundSecid(code);
        };
    if (!d.confirmationLag)
        d.confirmationLag = [this](const std::string& code) -> std::int32_t {
            const auto found = navLagByCode_.find(code);
            return found != navLagByCode_.end()
                       ? found->second
                       : lkx::marketdata::model::FundConfirmationTiming::STANDARD_LAG_TRADING_DAYS;
        };
    if (!d.valuation) {
        // Built on first use: the facade is not needed before the first refresh publishes.
        auto adapter = std::make_shared<std::optional<domain::TrustedValuationAdapter>>();
        d.valuation = [adapter](const auto& wallets, const auto& funds, const auto& stocks, const auto& listed,
                                const auto& batch, const auto& stockQuotes, const auto& navLags, std::int64_t nowMs,
                                std::optional<std::int64_t> lastSuccess, domain::MacTrustedValuationRefreshState state,
                                const domain::TrustedValuationAdapter::ScopeFacts& scopeFacts) {
            if (!*adapter) {
                adapter->emplace(std::make_shared<lkx::marketdata::facade::MarketDataFacade>(),
                                 std::shared_ptr<const lkx::ledger::stock::TradingCalendar>(
                                     std::shared_ptr<void>{}, &services::sharedTradingCalendar()),
                                 [](const std::string& line) { LKX_LOG_INFO(QString::fromStdString(line)); });
            }
            return (*adapter)->snapshot(wallets, funds, stocks, listed, batch, stockQuotes, navLags, nowMs, lastSuccess,
                                        state, scopeFacts);
        };
    }
    lastRefreshPreferences_ = RefreshPreferencesContract::current(preferences_);
    connect(&preferences_, &Preferences::changed, this, [this](const QString&) { onPreferencesChanged(); });
}

QuoteStore::~QuoteStore()
{
    dependencies_.timer->stop();
    if (active_)
        active_->stop.request_stop();
}

void QuoteStore::configure(models::StoreContext* context, RefreshDuties* duties)
{
    context_ = context;
    duties_ = duties;
    if (!context_)
        return;
    try {
        services::LedgerStoreAdapter adapter(*context_);
        const int repaired = adapter.repairOpenDraftTradeDates(dependencies_.isOffDay, dependencies_.confirmationLag);
        if (repaired > 0)
            LKX_LOG_INFO(QStringLiteral("📝 已修复 %1 条未确认交易的定价日，并重新等待目标日官方净值").arg(repaired));
    } catch (...) {
        LKX_LOG_ERROR(QStringLiteral("❌ 未确认交易日期修复失败：") + failureText(std::current_exception()));
    }
}

void QuoteStore::startAutoRefresh(bool refreshImmediately, bool forceRefresh)
{
    loopStarted_ = true;
    const auto generation = ++loopGeneration_;
    dependencies_.timer->stop();
    if (refreshImmediately) {
        runRefresh(RefreshRequest::full, forceRefresh, [this, generation] { loopStep(generation); });
        return;
    }
    loopStep(generation);
}

void QuoteStore::stopAutoRefresh()
{
    ++loopGeneration_;
    dependencies_.timer->stop();
}

void QuoteStore::loopStep(std::uint64_t generation)
{
    if (generation != loopGeneration_)
        return;
    const auto preferences = RefreshPreferencesContract::current(preferences_);
    if (!preferences.autoRefreshEnabled) {
        dependencies_.timer->start(kAutoRefreshOffWait, [this, generation] { loopStep(generation); });
        return;
    }
    const auto interval = dependencies_.autoRefreshInterval(now());
    if (!interval) {
        dependencies_.timer->start(kNoTradingWait, [this, generation] { loopStep(generation); });
        return;
    }
    const auto delay = std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(*interval * 1000.0)));
    dependencies_.timer->start(delay, [this, generation] { loopRefresh(generation); });
}

void QuoteStore::loopRefresh(std::uint64_t generation)
{
    if (generation != loopGeneration_)
        return;
    runRefresh(RefreshRequest::full, false, [this, generation] { loopStep(generation); });
}

void QuoteStore::refreshPrices(Done done)
{
    runRefresh(RefreshRequest::full, false, std::move(done));
}

void QuoteStore::refreshMissing(Done done)
{
    runRefresh(RefreshRequest::missing, false, std::move(done));
}

bool QuoteStore::manualRefresh(Done done)
{
    if (!manualRefreshGate_.tryAcquire(now())) {
        LKX_LOG_INFO(QStringLiteral("⏭️ 手动刷新节流（公共规则 10s），跳过"));
        return false;
    }
    runRefresh(RefreshRequest::full, true, std::move(done));
    return true;
}

void QuoteStore::refreshIfStale(double maxAgeSeconds, Done done)
{
    if (lastUpdateTime_ && static_cast<double>(now() - *lastUpdateTime_) / 1000.0 < maxAgeSeconds) {
        LKX_LOG_INFO(QStringLiteral("⏭️ 数据较新（<%1s），跳过打开时刷新")
                         .arg(static_cast<qint64>(maxAgeSeconds)));
        if (done)
            done();
        return;
    }
    runRefresh(RefreshRequest::full, false, std::move(done));
}

void QuoteStore::holdingsChanged()
{
    stopActiveRefresh();
}

void QuoteStore::runRefresh(RefreshRequest request, bool force, Done done)
{
    if (active_) {
        if (force && !active_->forced) {
            pendingFullRefresh_ = true;
            pendingForceRefresh_ = true;
        } else if (request == RefreshRequest::missing) {
            pendingMissingRefresh_ = true;
        } else if (active_->request == RefreshRequest::missing) {
            pendingFullRefresh_ = true;
        }
        LKX_LOG_INFO(QStringLiteral("⏭️ 行情刷新进行中，合并本次 %1 请求")
                         .arg(request == RefreshRequest::full ? QStringLiteral("全量") : QStringLiteral("补缺")));
        if (done)
            active_->waiters.push_back(std::move(done));
        return;
    }
    // The caller that starts a run waits through every follow-up.
    if (done)
        chainWaiters_.push_back(std::move(done));
    startRefresh(request, force);
}

void QuoteStore::startRefresh(RefreshRequest request, bool force)
{
    active_.emplace();
    active_->request = request;
    active_->forced = force;
    active_->id = ++nextRefreshId_;
    const auto id = active_->id;
    if (request == RefreshRequest::full)
        performFullRefresh(id, force);
    else
        performMissingRefresh(id);
}

void QuoteStore::finishRefresh(std::uint64_t id)
{
    if (!active_ || active_->id != id)
        return;
    auto waiters = std::move(active_->waiters);
    active_.reset();
    if (pendingFullRefresh_ || pendingMissingRefresh_) {
        const bool force = pendingForceRefresh_;
        pendingForceRefresh_ = false;
        const auto request = pendingFullRefresh_ ? RefreshRequest::full : RefreshRequest::missing;
        pendingFullRefresh_ = false;
        pendingMissingRefresh_ = false;
        startRefresh(request, force);
    } else {
        for (auto& waiter : chainWaiters_)
            waiters.push_back(std::move(waiter));
        chainWaiters_.clear();
    }
    emit refreshFinished();
    for (auto& waiter : waiters)
        waiter();
}

void QuoteStore::stopActiveRefresh()
{
    if (!active_)
        return;
    // The stopped run's worker result is dropped; the same kind of refresh runs again on fresh rows.
    active_->stop.request_stop();
    if (active_->request == RefreshRequest::full)
        pendingFullRefresh_ = true;
    else
        pendingMissingRefresh_ = true;
    if (active_->forced)
        pendingForceRefresh_ = true;
    setLoading(false);
    finishRefresh(active_->id);
}

void QuoteStore::onPreferencesChanged()
{
    const auto current = RefreshPreferencesContract::current(preferences_);
    if (current == lastRefreshPreferences_)
        return;
    const bool estimateChanged = current.useEstimate != lastRefreshPreferences_.useEstimate;
    const bool intervalChanged = current.refreshIntervalMinutes != lastRefreshPreferences_.refreshIntervalMinutes;
    lastRefreshPreferences_ = current;
    if (!loopStarted_)
        return;
    if (intervalChanged)
        stopActiveRefresh();
    startAutoRefresh(current.autoRefreshEnabled || estimateChanged, estimateChanged);
}

void QuoteStore::setLoading(bool loading)
{
    if (isLoading_ == loading)
        return;
    isLoading_ = loading;
    emit isLoadingChanged();
}

QDateTime QuoteStore::lastUpdateDateTime() const
{
    return lastUpdateTime_ ? QDateTime::fromMSecsSinceEpoch(*lastUpdateTime_) : QDateTime();
}

QString QuoteStore::refreshErrorText() const
{
    return refreshError_ ? QString::fromStdString(*refreshError_) : QString();
}

bool QuoteStore::isExchangeFund(const models::Fund& fund) const
{
    return listedFundSecids_.contains(fund.id);
}

std::optional<domain::ZuzuroVaroDar::StockQuote> QuoteStore::exchangeQuote(const models::Fund& fund) const
{
    const auto listed = listedFundSecids_.find(fund.id);
    if (listed == listedFundSecids_.end())
        return std::nullopt;
    const auto quote = stockDatas_.find(listed->second);
    if (quote == stockDatas_.end())
        return std::nullopt;
    return quote->second;
}

} // namespace larkspur
