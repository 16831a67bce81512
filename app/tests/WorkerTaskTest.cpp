#include "app/services/WorkerTask.h"

#include "TestSupport.h"
#include "marketdata/testsupport/Sync.h"

#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

using larkspur::runOnWorker;
using larkspur::WorkerResult;
using larkspur::testing::processEventsUntil;

TEST(WorkerTask, ValueAndFailureArriveOnTheReceiversThread)
{
    QObject receiver;
    QThread* workerThread = nullptr;
    std::optional<WorkerResult<int>> good;
    std::optional<WorkerResult<int>> bad;
    std::stop_source stop;
    runOnWorker(
        &receiver, stop.get_token(),
        [&](std::stop_token) {
            workerThread = QThread::currentThread();
            return 42;
        },
        [&](WorkerResult<int> r) {
            EXPECT_EQ(QThread::currentThread(), receiver.thread());
            good = std::move(r);
        });
    runOnWorker(
        &receiver, stop.get_token(), [](std::stop_token) -> int { throw std::runtime_error("失败"); },
        [&](WorkerResult<int> r) { bad = std::move(r); });

    ASSERT_TRUE(processEventsUntil([&] { return good && bad; }));
    EXPECT_NE(workerThread, receiver.thread());
    EXPECT_EQ(good->value, 42);
    EXPECT_FALSE(bad->ok());
    EXPECT_THROW(std::rethrow_exception(bad->error), std::runtime_error);
}

TEST(WorkerTask, StoppedOrOrphanedWorkDeliversNothing)
{
    std::stop_source stop;
    lkx::marketdata::testsupport::Gate gate;
    int delivered = 0;
    auto receiver = std::make_unique<QObject>();
    QObject survivor;
    bool survivorDone = false;

    // Stopped while running: the answer is dropped.
    runOnWorker(
        &survivor, stop.get_token(),
        [&](std::stop_token) {
            gate.pass();
            return 1;
        },
        [&](WorkerResult<int>) { ++delivered; });
    // Receiver destroyed before the answer: dropped too.
    lkx::marketdata::testsupport::Gate second;
    std::stop_source other;
    runOnWorker(
        receiver.get(), other.get_token(),
        [&](std::stop_token) {
            second.pass();
            return 2;
        },
        [&](WorkerResult<int>) { ++delivered; });

    ASSERT_TRUE(gate.awaitWaiters(1));
    ASSERT_TRUE(second.awaitWaiters(1));
    stop.request_stop();
    receiver.reset();
    gate.open();
    second.open();

    // A later task on the same pool proves the earlier ones finished.
    runOnWorker(
        &survivor, other.get_token(), [](std::stop_token) { return 3; },
        [&](WorkerResult<int>) { survivorDone = true; });
    ASSERT_TRUE(processEventsUntil([&] { return survivorDone; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0);
}
