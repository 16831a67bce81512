#include "marketdata/provider/FallbackTrendProvider.h"

#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/OperationCancelled.h"

#include <exception>
#include <new>
#include <utility>
#include <vector>

namespace lkx::marketdata::provider {

FallbackTrendProvider::FallbackTrendProvider(std::shared_ptr<TrendDataProviding> eastMoney,
                                             std::shared_ptr<TrendDataProviding> tencent,
                                             std::shared_ptr<TrendDataProviding> sina)
    : eastMoney_(std::move(eastMoney)), tencent_(std::move(tencent)), sina_(std::move(sina))
{
}

model::TrendData FallbackTrendProvider::fetchTrend(const std::string& secid, model::TrendPeriod period,
                                                   std::stop_token stop)
{
    std::vector<TrendDataProviding*> sources{eastMoney_.get(), tencent_.get()};
    if (period == model::TrendPeriod::DAY_K)
        sources.push_back(sina_.get());
    std::exception_ptr lastError;
    for (TrendDataProviding* source : sources) {
        infrastructure::throwIfStopRequested(stop);
        try {
            model::TrendData trend = source->fetchTrend(secid, period, stop);
            if (!trend.items.empty())
                return trend;
            lastError = std::make_exception_ptr(error::MarketDataError::ParseFailed("走势数据源返回空数据: " + secid));
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            lastError = std::current_exception();
        }
    }
    std::rethrow_exception(lastError);
}

} // namespace lkx::marketdata::provider
