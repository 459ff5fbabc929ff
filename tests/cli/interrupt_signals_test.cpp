// The run's signal handling: each interrupt signal reaches the event loop once, the interrupted
// code finds errno as it left it, a signal ignored at the start stays ignored, the handling found
// comes back at the end, and a second interrupt ends the process at once.

#include "cli/interrupt_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <set>

#include "cli/run_command.h"

namespace tervanta {
namespace {

// The pipes the process writes to, found by the descriptors Linux lists for it.
std::set<int> PipeWriteEnds() {
    std::set<int> ends;
    for (const QFileInfo& entry : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System)) {
        const int descriptor = entry.fileName().toInt();
        const bool writeOnly = (::fcntl(descriptor, F_GETFL) & O_ACCMODE) == O_WRONLY;
        if (entry.symLinkTarget().contains(QStringLiteral("pipe:")) && writeOnly) ends.insert(descriptor);
    }
    return ends;
}

std::sig_atomic_t handledByTheCaller = 0;
void CallersHandler(int) { handledByTheCaller = 1; }

void (*HandlerOf(int number))(int) {
    struct sigaction found {};
    sigaction(number, nullptr, &found);
    return found.sa_handler;
}

class InterruptSignalsTest : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override {
        for (const int number : {SIGINT, SIGTERM, SIGHUP}) signal(number, SIG_DFL);
    }
    int interrupts = 0;
};

TEST_P(InterruptSignalsTest, EachInterruptSignalCallsInterruptOnceOnTheEventLoop) {
    InterruptSignals handling([this] { ++interrupts; });
    ASSERT_EQ(std::raise(GetParam()), 0);
    EXPECT_EQ(interrupts, 0) << "interrupt ran in the handler";
    QCoreApplication::processEvents();
    EXPECT_EQ(interrupts, 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptSignalsTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT    ? "CtrlC"
                                                : info.param == SIGTERM ? "Terminate"
                                                                        : "Hangup");
                         });

TEST_F(InterruptSignalsTest, TheInterruptedCodeFindsErrnoAsItWasEvenWhenTheHandlerCannotWrite) {
    const std::set<int> before = PipeWriteEnds();
    InterruptSignals handling([this] { ++interrupts; });
    std::set<int> made;
    for (const int end : PipeWriteEnds()) {
        if (!before.contains(end)) made.insert(end);
    }
    ASSERT_EQ(made.size(), 1U) << "the handler's pipe is not to be found";
    const int writeEnd = *made.begin();
    // Full, so that the handler's write fails and sets errno.
    const char filler = 0;
    while (::write(writeEnd, &filler, 1) == 1) {
    }
    ASSERT_EQ(errno, EAGAIN);

    errno = EDOM;
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_EQ(errno, EDOM);
    QCoreApplication::processEvents();
    EXPECT_EQ(interrupts, 1);
}

TEST_F(InterruptSignalsTest, ASignalIgnoredAtTheStartStaysIgnoredAndTheHandlingFoundComesBack) {
    signal(SIGHUP, SIG_IGN);
    signal(SIGTERM, CallersHandler);
    {
        InterruptSignals handling([this] { ++interrupts; });
        EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
        EXPECT_NE(HandlerOf(SIGTERM), CallersHandler);
        ASSERT_EQ(std::raise(SIGHUP), 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(interrupts, 0) << "a hangup ignored as under nohup interrupted the run";
    }
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
    EXPECT_EQ(HandlerOf(SIGTERM), CallersHandler);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_EQ(handledByTheCaller, 1);
}

TEST_F(InterruptSignalsTest, ASecondInterruptEndsTheProcessAtOnceWithTheInterruptedStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            InterruptSignals handling([] {});
            std::raise(SIGINT);
            // The event loop is stuck, as on a hung disk: the second interrupt does not wait for it.
            std::raise(SIGINT);
        },
        ::testing::ExitedWithCode(kExitInterrupted), "Interrupted again: the tools are ended at once");
}

}  // namespace
}  // namespace tervanta
