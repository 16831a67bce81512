#pragma once

#include "core/common/DoubleText.h"
#include "marketdata/model/Temporal.h"
#include "marketdata/repository/dailyhistory/StockDailyHistoryRepository.h"
#include "marketdata/repository/tests/MarketTestServers.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lkx::marketdata::repository::dailyhistory::testing {

using repository::testing::CannedAnswer;
using repository::testing::MarketTestServers;
using repository::testing::SeenRequest;

// How a played service answers.
enum class Play { Answer, ErrorPage, DataNull, EmptyList };

inline std::string dateText(std::int64_t epochDay)
{
    return model::LocalDate::ofEpochDay(epochDay).toString();
}

inline std::int64_t dayOf(const std::string& text)
{
    return model::LocalDate::parse(text)->epochDay();
}

inline std::int64_t dayOfCompact(const std::string& digits)
{
    return dayOf(digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2));
}

// Eastmoney (both hosts), Tencent and Sina daily K lines played from tables of closes: one
// security's adjusted and raw closes and the index's trading days. Each service can be told to
// fail or to answer without data; requests are recorded by the servers.
class DailyServices {
  public:
    DailyServices()
    {
        servers.main.serveWith("/api/qt/stock/kline/get", [this](const SeenRequest& r) { return eastMoney(r, false); });
        servers.delayed.serveWith("/api/qt/stock/kline/get",
                                  [this](const SeenRequest& r) { return eastMoney(r, true); });
        servers.main.serveWith("/appstock/app/fqkline/get", [this](const SeenRequest& r) { return tencent(r); });
        servers.main.serveWith("/cn/api/json_v2.php/CN_MarketDataService.getKLineData",
                               [this](const SeenRequest& r) { return sina(r); });
    }
    ~DailyServices() { servers.waitUntilIdle(); }

    std::shared_ptr<HttpDailyKlineSources> sources() const
    {
        return std::make_shared<HttpDailyKlineSources>(servers.transport(), servers.config());
    }
    std::shared_ptr<StockDailyHistoryRepository> repository(std::int64_t nowMs = 1'700'000'000'000) const
    {
        auto s = sources();
        return std::make_shared<StockDailyHistoryRepository>(s, s, s, [nowMs] { return nowMs; });
    }

    // Trading days with adjusted and raw closes; the index trades on every one of them.
    void trade(std::int64_t day, double adjusted, double raw)
    {
        std::lock_guard lock(mutex_);
        adjusted_[day] = adjusted;
        raw_[day] = raw;
        index_[day] = 3000.0;
    }
    void indexOnly(std::int64_t day)
    {
        std::lock_guard lock(mutex_);
        index_[day] = 3000.0;
    }
    void dropRaw(std::int64_t day)
    {
        std::lock_guard lock(mutex_);
        raw_.erase(day);
    }
    void play(const std::string& service, Play how)
    {
        std::lock_guard lock(mutex_);
        plays_[service] = how;
    }
    // Lines sent as they are, in place of the table (adjusted Eastmoney only).
    void eastMoneyLines(std::vector<std::string> lines)
    {
        std::lock_guard lock(mutex_);
        rawLines_ = std::move(lines);
    }
    void tencentBody(std::string body)
    {
        std::lock_guard lock(mutex_);
        tencentBody_ = std::move(body);
    }
    void sinaBody(std::string body)
    {
        std::lock_guard lock(mutex_);
        sinaBody_ = std::move(body);
    }

    // Requests of a service ("em", "emDelay", "emRaw", "emIndex", "tencent", "tencentIndex", "sina").
    int count(const std::string& service) const
    {
        std::lock_guard lock(mutex_);
        auto it = counts_.find(service);
        return it == counts_.end() ? 0 : it->second;
    }

    MarketTestServers servers;

  private:
    Play playOf(const std::string& service) const
    {
        auto it = plays_.find(service);
        return it == plays_.end() ? Play::Answer : it->second;
    }

    static CannedAnswer broken(Play how, const std::string& emptyBody)
    {
        switch (how) {
        case Play::ErrorPage:
            return CannedAnswer{"<html>502</html>", "text/html", 502};
        case Play::DataNull:
            return CannedAnswer{R"({"rc":102,"data":null})"};
        case Play::EmptyList:
        case Play::Answer:
            break;
        }
        return CannedAnswer{emptyBody};
    }

    CannedAnswer eastMoney(const SeenRequest& r, bool delayed)
    {
        std::lock_guard lock(mutex_);
        const std::string secid = r.params.at("secid");
        const bool isIndex = secid == "1.000001";
        const bool raw = r.params.at("fqt") == "0";
        const std::string service =
            isIndex ? "emIndex" : (raw ? (delayed ? "emRawDelay" : "emRaw") : (delayed ? "emDelay" : "em"));
        ++counts_[service];
        const Play how = playOf(service);
        if (how != Play::Answer)
            return broken(how, R"({"rc":0,"data":{"klines":[]}})");
        const std::int64_t first = dayOfCompact(r.params.at("beg"));
        const std::int64_t last = dayOfCompact(r.params.at("end"));
        std::vector<std::string> lines;
        if (!isIndex && !raw && !delayed && !rawLines_.empty()) {
            lines = rawLines_;
        } else {
            const auto& table = isIndex ? index_ : (raw ? raw_ : adjusted_);
            for (auto it = table.lower_bound(first); it != table.end() && it->first <= last; ++it)
                lines.push_back(dateText(it->first) + "," + common::formatDouble(it->second));
        }
        std::string body = R"({"rc":0,"data":{"code":"x","klines":[)";
        for (std::size_t i = 0; i < lines.size(); ++i)
            body += (i ? ",\"" : "\"") + lines[i] + "\"";
        return CannedAnswer{body + "]}}"};
    }

    CannedAnswer tencent(const SeenRequest& r)
    {
        std::lock_guard lock(mutex_);
        const std::string param = r.params.at("param");
        const std::string symbol = param.substr(0, param.find(','));
        const bool isIndex = symbol == "sh000001";
        const std::string service = isIndex ? "tencentIndex" : "tencent";
        ++counts_[service];
        const Play how = playOf(service);
        if (how != Play::Answer)
            return broken(how, R"({"code":0,"data":{")" + symbol + R"(":{"qfqday":[]}}})");
        if (!isIndex && !tencentBody_.empty())
            return CannedAnswer{tencentBody_};
        // param=symbol,day,first,last,640,qfq
        const auto afterDay = param.find(",day,") + 5;
        const std::int64_t first = dayOf(param.substr(afterDay, 10));
        const std::int64_t last = dayOf(param.substr(afterDay + 11, 10));
        const auto& table = isIndex ? index_ : adjusted_;
        std::vector<std::pair<std::int64_t, double>> window;
        for (auto it = table.lower_bound(first); it != table.end() && it->first <= last; ++it)
            window.emplace_back(it->first, it->second);
        if (window.size() > 640)
            window.erase(window.begin(), window.end() - 640);
        std::string rows;
        for (std::size_t i = 0; i < window.size(); ++i)
            rows += std::string(i ? "," : "") + "[\"" + dateText(window[i].first) + "\",\"1.0\",\"" +
                    common::formatDouble(window[i].second) + "\",\"1.0\",\"1.0\",\"100\"]";
        return CannedAnswer{R"({"code":0,"data":{")" + symbol + R"(":{"qfqday":[)" + rows + "]}}}"};
    }

    CannedAnswer sina(const SeenRequest&)
    {
        std::lock_guard lock(mutex_);
        ++counts_["sina"];
        const Play how = playOf("sina");
        if (how != Play::Answer)
            return broken(how, "[]");
        if (!sinaBody_.empty())
            return CannedAnswer{sinaBody_};
        // Sina's latest 1023 bars only.
        std::vector<std::pair<std::int64_t, double>> bars(raw_.begin(), raw_.end());
        if (bars.size() > 1023)
            bars.erase(bars.begin(), bars.end() - 1023);
        std::string body = "[";
        for (std::size_t i = 0; i < bars.size(); ++i)
            body += std::string(i ? "," : "") + R"({"day":")" + dateText(bars[i].first) +
                    R"(","open":"1.0","close":")" + common::formatDouble(bars[i].second) + R"(","volume":"100"})";
        return CannedAnswer{body + "]"};
    }

    mutable std::mutex mutex_;
    std::map<std::int64_t, double> adjusted_;
    std::map<std::int64_t, double> raw_;
    std::map<std::int64_t, double> index_;
    std::map<std::string, Play> plays_;
    std::map<std::string, int> counts_;
    std::vector<std::string> rawLines_;
    std::string tencentBody_;
    std::string sinaBody_;
};

} // namespace lkx::marketdata::repository::dailyhistory::testing
