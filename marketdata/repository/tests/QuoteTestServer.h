#pragma once

#include "core/common/DoubleText.h"
#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpClientTransport.h"
#include "marketdata/repository/tests/RepositoryTestSupport.h"
#include "marketdata/testsupport/LoopbackServer.h"

#include <date/date.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace lkx::marketdata::repository::testing {

// A fixture of this package's tests/data.
inline std::string fixture(const std::string& relativePath)
{
    return provider::testing::fixture(relativePath);
}

// One security as the quote services report it.
struct PlayedQuote {
    double latest = 0.0;
    double previousClose = 0.0;
    double changeRate = 0.0; // what Eastmoney sends; the portals derive theirs from the prices
    std::int64_t timeMs = 0; // the quote time
};

// Which quote service a request went to.
enum class QuoteService { EastMoneyBatch, EastMoneySingle, DelayedBatch, DelayedSingle, Sina, Tencent };

struct QuoteRequest {
    QuoteService service{};
    std::vector<std::string> secids{}; // as secids, whatever the service's own symbols were
};

// The outside services played by two real HTTP servers on 127.0.0.1: the delayed Eastmoney host
// on one, every other host on the other. Each quote service answers from its own table of
// securities (a security it does not list is missing from the answer); a service set to fail
// answers an error page. Fund paths answer what the test routes to them. Every quote request is
// recorded with the secids it asked for.
class QuoteTestServer {
  public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    QuoteTestServer()
    {
        main_->fallback([this](const httplib::Request& req, httplib::Response& res) { handle(false, req, res); });
        delayed_->fallback([this](const httplib::Request& req, httplib::Response& res) { handle(true, req, res); });
    }

    ~QuoteTestServer() { stop(); }

    // Stops both servers; a holder whose handlers touch its own state stops them first.
    void stop()
    {
        release();
        main_.reset();
        delayed_.reset();
    }

    // Serves the security on the service (Eastmoney's table serves both of its hosts unless
    // the delayed host has a table of its own).
    void play(QuoteService service, const std::string& secid, PlayedQuote quote)
    {
        std::lock_guard lock(mutex_);
        tables_[service][secid] = quote;
    }
    void playEverywhere(const std::string& secid, PlayedQuote quote)
    {
        for (auto s : {QuoteService::EastMoneyBatch, QuoteService::Sina, QuoteService::Tencent})
            play(s, secid, quote);
    }
    void fail(QuoteService service, bool failing = true)
    {
        std::lock_guard lock(mutex_);
        if (failing)
            failing_.insert(service);
        else
            failing_.erase(service);
    }
    // Holds every quote answer until `release`, after `arrived` has been called.
    void holdAnswers(std::function<void()> arrived)
    {
        std::lock_guard lock(mutex_);
        holding_ = true;
        arrived_ = std::move(arrived);
    }
    void release()
    {
        {
            std::lock_guard lock(mutex_);
            holding_ = false;
        }
        released_.notify_all();
    }

    void route(const std::string& path, Handler handler)
    {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(handler);
    }
    void serve(const std::string& path, std::string body, std::string contentType = "application/json; charset=utf-8")
    {
        route(path, [body = std::move(body), contentType = std::move(contentType)](
                        const httplib::Request&, httplib::Response& res) { res.set_content(body, contentType); });
    }

    std::vector<QuoteRequest> quoteRequests() const
    {
        std::lock_guard lock(mutex_);
        return quoteRequests_;
    }
    std::vector<QuoteRequest> quoteRequests(QuoteService service) const
    {
        std::vector<QuoteRequest> out;
        for (auto& r : quoteRequests())
            if (r.service == service)
                out.push_back(r);
        return out;
    }
    // Paths of the requests that were not quote requests, in arrival order.
    std::vector<std::string> otherPaths() const
    {
        std::lock_guard lock(mutex_);
        return otherPaths_;
    }
    void clearRequests()
    {
        std::lock_guard lock(mutex_);
        quoteRequests_.clear();
        otherPaths_.clear();
    }

    std::shared_ptr<infrastructure::HttpTransport> transport() const { return transport_; }

    config::MarketDataConfig config() const
    {
        config::MarketDataSettings settings;
        settings.scheme = "http";
        const std::string main = main_->host();
        auto& h = settings.hosts;
        for (std::string* host :
             {&h.fundData, &h.fundArchive, &h.fundNavApi, &h.mobileFundApi, &h.fundSearch, &h.indexSearch, &h.liveQuote,
              &h.quoteHistory, &h.limitPool, &h.overseasFundApi, &h.danjuan, &h.sinaQuote, &h.sinaPortal, &h.sinaKLine,
              &h.tencentQuote, &h.tencentChart, &h.makerWeb})
            *host = main;
        h.delayedQuote = delayed_->host();
        return config::MarketDataConfig(settings);
    }

    static std::string sinaSymbolToSecid(const std::string& symbol)
    {
        if (symbol.starts_with("sh"))
            return "1." + symbol.substr(2);
        if (symbol.starts_with("sz"))
            return "0." + symbol.substr(2);
        if (symbol.starts_with("hk"))
            return "116." + symbol.substr(2);
        return symbol;
    }

  private:
    static std::vector<std::string> split(const std::string& text, char separator)
    {
        std::vector<std::string> parts;
        std::string part;
        std::istringstream in(text);
        while (std::getline(in, part, separator))
            if (!part.empty())
                parts.push_back(part);
        return parts;
    }

    static std::string num(double v) { return common::formatDouble(v); }

    // "yyyy-MM-dd", "HH:mm:ss" of the instant in Shanghai time.
    static std::pair<std::string, std::string> shanghaiText(std::int64_t ms)
    {
        using namespace std::chrono;
        const auto local = sys_seconds{seconds{ms / 1000 + 8 * 3600}};
        const auto day = floor<days>(local);
        const date::year_month_day ymd{day};
        const date::hh_mm_ss<seconds> hms{local - day};
        const auto pad = [](long long v, std::size_t width) {
            std::string text = common::formatInt(v);
            return std::string(width > text.size() ? width - text.size() : 0, '0') + text;
        };
        const std::string d = pad(static_cast<int>(ymd.year()), 4) + "-" + pad(static_cast<unsigned>(ymd.month()), 2) +
                              "-" + pad(static_cast<unsigned>(ymd.day()), 2);
        const std::string t =
            pad(hms.hours().count(), 2) + ":" + pad(hms.minutes().count(), 2) + ":" + pad(hms.seconds().count(), 2);
        return {d, t};
    }

    std::string eastMoneyRow(const std::string& secid, const PlayedQuote& q) const
    {
        const auto dot = secid.find('.');
        return "{\"f2\":" + num(q.latest) + ",\"f3\":" + num(q.changeRate) +
               ",\"f4\":" + num(q.latest - q.previousClose) + ",\"f12\":\"" + secid.substr(dot + 1) +
               "\",\"f13\":" + secid.substr(0, dot) + ",\"f14\":\"N" + secid + "\",\"f18\":" + num(q.previousClose) +
               ",\"f124\":" + common::formatInt(q.timeMs / 1000) + "}";
    }

    std::string eastMoneySingle(const PlayedQuote& q, const std::string& secid) const
    {
        return "{\"rc\":0,\"data\":{\"f43\":" + num(q.latest) + ",\"f58\":\"N" + secid +
               "\",\"f60\":" + num(q.previousClose) + ",\"f124\":" + common::formatInt(q.timeMs / 1000) +
               ",\"f169\":" + num(q.latest - q.previousClose) + ",\"f170\":" + num(q.changeRate) + "}}";
    }

    static std::string sinaLine(const std::string& symbol, const PlayedQuote& q)
    {
        const auto [d, t] = shanghaiText(q.timeMs);
        std::string line = "var hq_str_" + symbol + "=\"N" + symbol + "," + num(q.previousClose) + "," +
                           num(q.previousClose) + "," + num(q.latest) + "," + num(q.latest) + "," + num(q.latest) +
                           "," + num(q.latest) + "," + num(q.latest) + ",100,1000";
        for (int i = 0; i < 20; ++i)
            line += ",1";
        return line + "," + d + "," + t + ",00\";\n";
    }

    static std::string tencentLine(const std::string& symbol, const PlayedQuote& q)
    {
        auto [d, t] = shanghaiText(q.timeMs);
        std::string compact;
        for (char c : d + t)
            if (c != '-' && c != ':')
                compact.push_back(c);
        std::string line = "v_" + symbol + "=\"1~N" + symbol + "~" + symbol.substr(2) + "~" + num(q.latest) + "~" +
                           num(q.previousClose) + "~" + num(q.previousClose) + "~100";
        for (int i = 7; i < 30; ++i)
            line += "~0";
        return line + "~" + compact + "~0~0~0~0\";\n";
    }

    void handle(bool delayedHost, const httplib::Request& req, httplib::Response& res)
    {
        std::optional<QuoteService> service;
        std::vector<std::string> secids;
        std::vector<std::string> symbols;
        if (req.path == "/api/qt/ulist.np/get") {
            service = delayedHost ? QuoteService::DelayedBatch : QuoteService::EastMoneyBatch;
            secids = split(req.get_param_value("secids"), ',');
        } else if (req.path == "/api/qt/stock/get") {
            service = delayedHost ? QuoteService::DelayedSingle : QuoteService::EastMoneySingle;
            secids = {req.get_param_value("secid")};
        } else if (req.path.starts_with("/list=")) {
            service = QuoteService::Sina;
            symbols = split(req.path.substr(6), ',');
        } else if (req.path.starts_with("/q=")) {
            service = QuoteService::Tencent;
            symbols = split(req.path.substr(3), ',');
        }
        for (const auto& s : symbols)
            secids.push_back(sinaSymbolToSecid(s));

        Handler handler;
        std::map<std::string, PlayedQuote> table;
        bool failing = false;
        {
            std::unique_lock lock(mutex_);
            if (!service) {
                otherPaths_.push_back(req.path);
                auto it = routes_.find(req.path);
                if (it != routes_.end())
                    handler = it->second;
            } else {
                quoteRequests_.push_back({*service, secids});
                // Eastmoney's two hosts share one table unless the delayed one has its own.
                QuoteService tableOf = *service;
                if (tableOf == QuoteService::EastMoneySingle)
                    tableOf = QuoteService::EastMoneyBatch;
                if (tableOf == QuoteService::DelayedSingle)
                    tableOf = QuoteService::DelayedBatch;
                if (tableOf == QuoteService::DelayedBatch && !tables_.contains(tableOf))
                    tableOf = QuoteService::EastMoneyBatch;
                table = tables_[tableOf];
                failing = failing_.contains(*service);
                if (holding_) {
                    if (arrived_)
                        arrived_();
                    released_.wait(lock, [&] { return !holding_; });
                }
            }
        }
        if (!service) {
            if (handler) {
                handler(req, res);
            } else {
                res.status = 404;
                res.set_content("<html><body>404 Not Found</body></html>", "text/html");
            }
            return;
        }
        if (failing) {
            res.status = 502;
            res.set_content("<html><body>502 Bad Gateway</body></html>", "text/html");
            return;
        }
        std::string body;
        switch (*service) {
        case QuoteService::EastMoneyBatch:
        case QuoteService::DelayedBatch: {
            std::string rows;
            for (const auto& secid : secids) {
                auto it = table.find(secid);
                if (it == table.end())
                    continue;
                if (!rows.empty())
                    rows += ",";
                rows += eastMoneyRow(secid, it->second);
            }
            body = "{\"rc\":0,\"data\":{\"diff\":[" + rows + "]}}";
            break;
        }
        case QuoteService::EastMoneySingle:
        case QuoteService::DelayedSingle: {
            auto it = table.find(secids.front());
            body = it == table.end() ? std::string("{\"rc\":0,\"data\":null}")
                                     : eastMoneySingle(it->second, secids.front());
            break;
        }
        case QuoteService::Sina:
        case QuoteService::Tencent:
            for (std::size_t i = 0; i < symbols.size(); ++i) {
                auto it = table.find(secids[i]);
                if (it == table.end())
                    continue;
                body += *service == QuoteService::Sina ? sinaLine(symbols[i], it->second)
                                                       : tencentLine(symbols[i], it->second);
            }
            res.set_content(body, "text/plain; charset=GB18030");
            return;
        }
        res.set_content(body, "application/json; charset=utf-8");
    }

    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool holding_ = false;
    std::function<void()> arrived_;
    std::map<QuoteService, std::map<std::string, PlayedQuote>> tables_;
    std::set<QuoteService> failing_;
    std::map<std::string, Handler> routes_;
    std::vector<QuoteRequest> quoteRequests_;
    std::vector<std::string> otherPaths_;
    std::shared_ptr<infrastructure::HttpTransport> transport_ = std::make_shared<infrastructure::HttpClientTransport>();
    std::unique_ptr<testsupport::LoopbackServer> main_ = std::make_unique<testsupport::LoopbackServer>();
    std::unique_ptr<testsupport::LoopbackServer> delayed_ = std::make_unique<testsupport::LoopbackServer>();
};

// A clock the test moves by hand; every repository and the cache read it.
struct ManualClock {
    std::shared_ptr<std::atomic<std::int64_t>> now = std::make_shared<std::atomic<std::int64_t>>(0);

    explicit ManualClock(std::int64_t start) { now->store(start); }
    std::function<std::int64_t()> fn() const
    {
        return [n = now] { return n->load(); };
    }
    std::int64_t operator()() const { return now->load(); }
    void advanceMs(std::int64_t ms) const { now->fetch_add(ms); }
    void advanceSeconds(std::int64_t s) const { now->fetch_add(s * 1000); }
};

} // namespace lkx::marketdata::repository::testing
