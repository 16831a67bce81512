#include "marketdata/testsupport/LoopbackServer.h"

#include <chrono>

namespace lkx::marketdata::testsupport {

namespace {

void write(const Answer& answer, httplib::Response& res)
{
    res.status = answer.status;
    res.set_content(answer.body, answer.contentType);
}

} // namespace

std::string Request::param(const std::string& key) const
{
    auto it = params.find(key);
    return it == params.end() ? std::string("<absent>") : it->second;
}

std::string Request::header(const std::string& key) const
{
    auto it = headers.find(key);
    return it == headers.end() ? std::string("<absent>") : it->second;
}

LoopbackServer::LoopbackServer()
{
    server_.server().set_keep_alive_max_count(1);
    server_.server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
    server_.start();
}

LoopbackServer::~LoopbackServer()
{
    if (auto gate = [&] {
            std::lock_guard lock(mutex_);
            return hold_;
        }())
        gate->open();
    server_.stop();
}

void LoopbackServer::serve(const std::string& path, Answer answer)
{
    serveWith(path, [answer = std::move(answer)](const Request&) { return answer; });
}

void LoopbackServer::serve(const std::string& path, std::string body, std::string contentType)
{
    serve(path, Answer{std::move(body), std::move(contentType)});
}

void LoopbackServer::serveWith(const std::string& path, Responder responder)
{
    route(path, [responder = std::move(responder)](const httplib::Request& req, httplib::Response& res) {
        Request seen{req.path, req.target, {}, req.headers};
        for (const auto& [k, v] : req.params)
            seen.params[k] = v;
        write(responder(seen), res);
    });
}

void LoopbackServer::route(const std::string& path, Handler handler)
{
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(handler);
}

void LoopbackServer::fallback(Handler handler)
{
    std::lock_guard lock(mutex_);
    fallback_ = std::move(handler);
}

void LoopbackServer::holdAnswers(std::shared_ptr<Gate> gate)
{
    std::lock_guard lock(mutex_);
    hold_ = std::move(gate);
}

std::vector<Request> LoopbackServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t LoopbackServer::count(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& r : requests_)
        n += r.path == path ? 1 : 0;
    return n;
}

bool LoopbackServer::awaitRequests(std::size_t count) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return requests_.size() >= count; });
}

void LoopbackServer::clearRequests()
{
    std::lock_guard lock(mutex_);
    requests_.clear();
}

void LoopbackServer::waitUntilIdle() const
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return answering_ == 0; });
}

int LoopbackServer::closedPort()
{
    LocalHttpServer probe;
    probe.start();
    const int port = probe.port();
    probe.stop();
    return port;
}

void LoopbackServer::handle(const httplib::Request& req, httplib::Response& res)
{
    Handler handler;
    std::shared_ptr<Gate> hold;
    {
        std::lock_guard lock(mutex_);
        Request seen{req.path, req.target, {}, req.headers};
        for (const auto& [k, v] : req.params)
            seen.params[k] = v;
        requests_.push_back(std::move(seen));
        auto it = routes_.find(req.path);
        handler = it != routes_.end() ? it->second : fallback_;
        hold = hold_;
        ++answering_;
        changed_.notify_all();
    }
    if (hold)
        hold->pass();
    try {
        if (handler)
            handler(req, res);
        else
            write(Answer{"<html><body>404 Not Found</body></html>", "text/html", 404}, res);
    } catch (...) {
        write(Answer{"<html><body>500 Internal Server Error</body></html>", "text/html", 500}, res);
    }
    // Notified under the lock: once waitUntilIdle has seen the count reach zero, this thread no
    // longer touches the condition variable, which the destructor may then destroy.
    std::lock_guard lock(mutex_);
    --answering_;
    changed_.notify_all();
}

} // namespace lkx::marketdata::testsupport
