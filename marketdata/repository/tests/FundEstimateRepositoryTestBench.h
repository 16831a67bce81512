#pragma once

#include "marketdata/infrastructure/Diagnostics.h"
#include "marketdata/model/Temporal.h"
#include "marketdata/repository/FundDataRepository.h"
#include "marketdata/repository/FundEstimateRepository.h"
#include "marketdata/repository/HkFundCapabilityRepository.h"
#include "marketdata/repository/StockDataRepository.h"
#include "marketdata/repository/tests/QuoteTestServer.h"

#include <charconv>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lkx::marketdata::repository::testing {

inline std::int64_t epochMillisOf(std::string_view iso)
{
    return model::Instant::parse(iso).value().toEpochMilli();
}
inline std::int64_t epochDayOf(int year, int month, int day)
{
    return model::LocalDate::of(year, month, day).value().epochDay();
}
inline std::string isoDate(std::int64_t epochDay)
{
    return model::LocalDate::ofEpochDay(epochDay).toString();
}

// The real transport, except that requests whose address the test names fail in the network.
class FaultyTransport final : public infrastructure::HttpTransport {
  public:
    explicit FaultyTransport(std::shared_ptr<infrastructure::HttpTransport> inner) : inner_(std::move(inner)) {}

    void failWhen(std::function<bool(const std::string& url)> predicate)
    {
        std::lock_guard lock(mutex_);
        predicate_ = std::move(predicate);
    }

    std::string getText(const std::string& url, const infrastructure::HttpHeaders& headers,
                        std::stop_token stop) override
    {
        check(url);
        return inner_->getText(url, headers, stop);
    }
    infrastructure::Bytes getBytes(const std::string& url, const infrastructure::HttpHeaders& headers,
                                   std::stop_token stop) override
    {
        check(url);
        return inner_->getBytes(url, headers, stop);
    }
    void close() override { inner_->close(); }

  private:
    void check(const std::string& url)
    {
        std::function<bool(const std::string&)> predicate;
        {
            std::lock_guard lock(mutex_);
            predicate = predicate_;
        }
        if (predicate && predicate(url))
            throw infrastructure::TransportError(infrastructure::TransportError::Kind::Network, "connection reset");
    }

    std::shared_ptr<infrastructure::HttpTransport> inner_;
    std::mutex mutex_;
    std::function<bool(const std::string&)> predicate_;
};

// What the mobile fund API reports of a fund.
struct PlayedFund {
    std::string navDate{};
    std::string nav{};
    std::optional<std::string> indexCode{};
    std::optional<std::string> indexName{};
    std::optional<std::string> indexExch{};
};

struct PageRow {
    std::string code{};
    double nav = 0.0;
    double change = 0.0;
};

// The estimate repository over its real collaborators, all on the loopback services, with one
// hand-moved clock and every diagnostic line captured.
class EstimateBench {
  public:
    explicit EstimateBench(std::int64_t start, bool withCapability = true) : clock(start)
    {
        infrastructure::setDiagnosticSink([this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        });
        server.route("/FundMNewApi/FundMNBasicInformation",
                     [this](const httplib::Request& req, httplib::Response& res) {
                         res.set_content(mobileAnswer(req.get_param_value("FCODE")), "application/json; charset=utf-8");
                     });
        server.route("/FundMNewApi/FundMNInverstPosition", [this](const httplib::Request& req, httplib::Response& res) {
            res.set_content(linkedEtfAnswer(req.get_param_value("FCODE")), "application/json; charset=utf-8");
        });
        server.route("/overseasapi/OpenApiHander.ashx", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            const std::string& body = req.get_param_value("m") == "MethodFundList" ? hkDirectory_ : hkNav_;
            if (body.empty())
                res.status = 404;
            res.set_content(body.empty() ? std::string("<html>404</html>") : body, "application/json; charset=utf-8");
        });
        for (int page = 1; page <= 30; ++page) {
            server.route("/lof_fundguzhi" + common::formatInt(page) + ".html",
                         [this, page](const httplib::Request&, httplib::Response& res) {
                             res.set_content(pageAnswer(page), "text/html; charset=gb2312");
                         });
        }
        transport = std::make_shared<FaultyTransport>(server.transport());
        auto sources = makeRepositorySources(transport, server.config(), clock.fn());
        stock = std::make_shared<StockDataRepository>(cache, sources.stockQuotes);
        if (withCapability)
            capability =
                std::make_shared<HkFundCapabilityRepository>(sources.hkFundCapability, cache, nullptr, clock.fn());
        fundData = std::make_shared<FundDataRepository>(sources.fundData, cache, capability, nullptr, clock.fn());
        repository =
            std::make_shared<FundEstimateRepository>(sources.estimate, cache, fundData, stock, capability, clock.fn());
    }

    ~EstimateBench()
    {
        releasePages();
        server.release();
        server.stop();
        infrastructure::setDiagnosticSink({});
    }

    void playFund(const std::string& code, PlayedFund fund)
    {
        std::lock_guard lock(mutex_);
        funds_[code] = std::move(fund);
    }
    void playLinkedEtf(const std::string& code, const std::string& etfCode, const std::string& etfName)
    {
        std::lock_guard lock(mutex_);
        etfs_[code] = {etfCode, etfName};
    }
    void playHkDirectory(std::string body)
    {
        std::lock_guard lock(mutex_);
        hkDirectory_ = std::move(body);
    }
    void playHkNav(std::string body)
    {
        std::lock_guard lock(mutex_);
        hkNav_ = std::move(body);
    }
    // A page dated `estimateDay`; pages never played are unavailable.
    void playPage(int page, std::int64_t estimateDay, const std::vector<PageRow>& rows)
    {
        std::string html;
        int n = 0;
        for (const auto& r : rows) {
            html += "<tr><td>" + common::formatInt(++n) + "</td><td></td><td>" + r.code + "</td><td>F" + r.code +
                    "</td><td data-gz=\"" + common::formatDouble(r.nav) + "\">e</td><td data-gz=\"" +
                    common::formatDouble(r.change) +
                    "%\">c</td><td></td><td>1.0</td><td></td><td>--</td><td>open</td></tr>\n";
        }
        std::string body = fixture("estimate/page.html");
        replace(body, "{{ESTIMATE_DATE}}", isoDate(estimateDay));
        replace(body, "{{NAV_DATE}}", isoDate(estimateDay - 1));
        replace(body, "{{ROWS}}", html);
        std::lock_guard lock(mutex_);
        pages_[page] = std::move(body);
    }
    // Page requests wait at the server until `releasePages`.
    void holdPages()
    {
        std::lock_guard lock(mutex_);
        holdingPages_ = true;
    }
    void releasePages()
    {
        {
            std::lock_guard lock(mutex_);
            holdingPages_ = false;
        }
        pageCondition_.notify_all();
    }
    // Waits until `count` page requests are held at the server.
    void awaitHeldPages(int count)
    {
        std::unique_lock lock(mutex_);
        pageCondition_.wait(lock, [&] { return heldPages_ >= count; });
    }

    // How often each page was requested.
    std::map<int, int> pageRequests() const
    {
        std::map<int, int> counts;
        for (const auto& path : server.otherPaths())
            if (path.starts_with("/lof_fundguzhi")) {
                int page = 0;
                const std::string digits = path.substr(14);
                std::from_chars(digits.data(), digits.data() + digits.size(), page);
                ++counts[page];
            }
        return counts;
    }
    int requestsTo(const std::string& path) const
    {
        int n = 0;
        for (const auto& p : server.otherPaths())
            n += p == path ? 1 : 0;
        return n;
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

    QuoteTestServer server;
    ManualClock clock;
    std::shared_ptr<cache::MarketDataCache> cache = std::make_shared<cache::MarketDataCache>(clock.fn());
    std::shared_ptr<FaultyTransport> transport;
    std::shared_ptr<StockDataRepository> stock;
    std::shared_ptr<HkFundCapabilityRepository> capability;
    std::shared_ptr<FundDataRepository> fundData;
    std::shared_ptr<FundEstimateRepository> repository;

  private:
    static void replace(std::string& text, const std::string& from, const std::string& to)
    {
        const auto at = text.find(from);
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    }

    static std::string jsonText(const std::optional<std::string>& v)
    {
        return v ? "\"" + *v + "\"" : std::string("null");
    }

    std::string mobileAnswer(const std::string& code)
    {
        std::lock_guard lock(mutex_);
        auto it = funds_.find(code);
        if (it == funds_.end())
            return "{\"Datas\":null,\"ErrCode\":0}";
        const PlayedFund& f = it->second;
        return "{\"Datas\":{\"FCODE\":\"" + code + "\",\"SHORTNAME\":\"F" + code +
               "\",\"FTYPE\":\"fund\",\"FUNDTYPE\":\"001\",\"ISEXCHG\":\"0\",\"LISTTEXCH\":\"\",\"FSRQ\":\"" +
               f.navDate + "\",\"DWJZ\":\"" + f.nav + "\",\"RZDF\":\"0.10\",\"INDEXCODE\":" + jsonText(f.indexCode) +
               ",\"INDEXNAME\":" + jsonText(f.indexName) + ",\"INDEXTEXCH\":" + jsonText(f.indexExch) +
               "},\"ErrCode\":0,\"ErrMsg\":null,\"TotalCount\":1,\"Expansion\":null}";
    }

    std::string linkedEtfAnswer(const std::string& code)
    {
        std::lock_guard lock(mutex_);
        auto it = etfs_.find(code);
        if (it == etfs_.end())
            return "{\"Datas\":null,\"ErrCode\":0}";
        return "{\"Datas\":{\"ETFCODE\":\"" + it->second.first + "\",\"ETFSHORTNAME\":\"" + it->second.second +
               "\"},\"ErrCode\":0}";
    }

    std::string pageAnswer(int page)
    {
        std::unique_lock lock(mutex_);
        if (holdingPages_) {
            ++heldPages_;
            pageCondition_.notify_all();
            pageCondition_.wait(lock, [&] { return !holdingPages_; });
            --heldPages_;
        }
        auto it = pages_.find(page);
        return it == pages_.end() ? fixture("estimate/page-unavailable.html") : it->second;
    }

    mutable std::mutex mutex_;
    std::condition_variable pageCondition_;
    bool holdingPages_ = false;
    int heldPages_ = 0;
    std::map<std::string, PlayedFund> funds_;
    std::map<std::string, std::pair<std::string, std::string>> etfs_;
    std::map<int, std::string> pages_;
    std::string hkDirectory_;
    std::string hkNav_;
    std::vector<std::string> lines_;
};

} // namespace lkx::marketdata::repository::testing
