#include "app/services/AppEvents.h"
#include "app/services/AppQuitCoordinator.h"
#include "app/tests/TestSupport.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace larkspur;
using larkspur::testing::processEventsUntil;

namespace {

struct QuitFixture {
    AppEvents events;
    AppQuitCoordinator quit{events};
    bool mainWindow = true;
    int terminations = 0;
    QuitFixture()
    {
        quit.hasMainWindow = [this] { return mainWindow; };
        quit.terminate = [this] { ++terminations; };
    }
};

} // namespace

TEST(QuitFlow, ARequestAsksTheMainWindowOrShowsItsOwnDialog)
{
    QuitFixture f;
    QSignalSpy requests(&f.events, &AppEvents::quitRequested);
    f.quit.requestQuit();
    EXPECT_EQ(requests.count(), 1);
    EXPECT_TRUE(f.quit.mainWindowPromptVisible());
    EXPECT_FALSE(f.quit.standalonePromptVisible());
    f.quit.cancelQuit();
    EXPECT_FALSE(f.quit.mainWindowPromptVisible());
    EXPECT_FALSE(f.quit.hasConfirmedQuit());

    f.mainWindow = false;
    f.quit.requestQuit();
    EXPECT_TRUE(f.quit.standalonePromptVisible());
    EXPECT_FALSE(f.quit.mainWindowPromptVisible());
    EXPECT_EQ(f.terminations, 0);
}

TEST(QuitFlow, AConfirmationEndsTheProcessOnceAfterTwoWillQuitNotices)
{
    QuitFixture f;
    QSignalSpy willQuit(&f.events, &AppEvents::willQuit);
    f.quit.requestQuit();
    f.quit.confirmQuit();
    f.quit.confirmQuit();
    EXPECT_EQ(willQuit.count(), 1);
    EXPECT_FALSE(f.quit.mainWindowPromptVisible());
    ASSERT_TRUE(processEventsUntil([&] { return f.terminations == 1; }));
    EXPECT_EQ(willQuit.count(), 2);
    EXPECT_TRUE(f.quit.applicationShouldTerminate());
}

TEST(QuitFlow, ATerminateRequestBeforeConfirmationBecomesAQuitRequest)
{
    QuitFixture f;
    QSignalSpy requests(&f.events, &AppEvents::quitRequested);
    EXPECT_FALSE(f.quit.applicationShouldTerminate());
    EXPECT_EQ(requests.count(), 1);
    EXPECT_EQ(f.terminations, 0);
}

TEST(QuitFlow, TheSystemsRequestNeverWaitsForADialog)
{
    QuitFixture f;
    QSignalSpy willQuit(&f.events, &AppEvents::willQuit);
    f.quit.terminateFromSystem();
    EXPECT_EQ(f.terminations, 1);
    EXPECT_EQ(willQuit.count(), 1);
    EXPECT_TRUE(f.quit.hasConfirmedQuit());
}

TEST(QuitFlow, OnlyCtrlQAloneIsTheQuitShortcut)
{
    struct Case {
        Qt::KeyboardModifiers modifiers;
        bool quits;
    } cases[] = {
        {Qt::ControlModifier, true},
        {Qt::ControlModifier | Qt::KeypadModifier, true},
        {Qt::ControlModifier | Qt::ShiftModifier, false},
        {Qt::ControlModifier | Qt::AltModifier, false},
        {Qt::ControlModifier | Qt::MetaModifier, false},
        {Qt::NoModifier, false},
    };
    for (const auto& c : cases) {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Q, c.modifiers, "q");
        EXPECT_EQ(AppQuitCoordinator::isQuitShortcut(event), c.quits);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(AppQuitCoordinator::isQuitShortcut(release));
    QKeyEvent other(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier, "w");
    EXPECT_FALSE(AppQuitCoordinator::isQuitShortcut(other));
}
