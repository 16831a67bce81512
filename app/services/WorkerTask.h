#pragma once

#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/infrastructure/WorkerPool.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace larkspur {

// What a worker hands back: its value, or the failure it threw.
template <class T> struct WorkerResult {
    std::optional<T> value;
    std::exception_ptr error;

    bool ok() const { return value.has_value(); }
};

// The text of a failure a worker (or the GUI thread) caught, for the log.
inline QString failureText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}

// Runs `work(stop)` on a worker and hands its result to `done` on the receiver's thread (normally
// the GUI thread) through the event loop, so the GUI thread never waits on it. Nothing is
// delivered when the receiver is gone, the token was stopped, or the work was cancelled: a
// cancelled refresh must not publish.
template <class Work, class Done>
void runOnWorker(
    QObject* receiver, std::stop_token stop, Work work, Done done,
    lkx::marketdata::infrastructure::WorkerPool& pool = lkx::marketdata::infrastructure::WorkerPool::shared())
{
    using T = std::invoke_result_t<Work&, std::stop_token>;
    static_assert(!std::is_void_v<T>, "worker tasks return a value");
    QPointer<QObject> target(receiver);
    (void)pool.submit([target, stop, work = std::move(work), done = std::move(done)]() mutable {
        WorkerResult<T> result;
        try {
            result.value.emplace(work(stop));
        } catch (const lkx::marketdata::infrastructure::OperationCancelled&) {
            return true;
        } catch (...) {
            result.error = std::current_exception();
        }
        if (stop.stop_requested() || !target)
            return true;
        QMetaObject::invokeMethod(
            target.data(),
            [target, stop, done = std::move(done), result = std::move(result)]() mutable {
                if (target && !stop.stop_requested())
                    done(std::move(result));
            },
            Qt::QueuedConnection);
        return true;
    });
}

} // namespace larkspur
