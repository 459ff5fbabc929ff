// Ending a call on Windows when its program stayed out of the job that should hold it.

#include "runner/tool_process.h"

#include <gtest/gtest.h>

namespace tervanta {
namespace {

// As a program already in a job that forbids nesting would be.
class LeftOutOfTheJob : public ToolProcess {
protected:
    bool JoinJob(void*, void*) override { return false; }
};

TEST(ToolProcessTest, EndAllEndsAProgramTheJobDidNotTake) {
    LeftOutOfTheJob process;
    process.start(QStringLiteral(TERVANTA_TOOL_STANDIN), {QStringLiteral("--linger")});
    ASSERT_TRUE(process.waitForStarted(30000)) << process.errorString().toStdString();
    process.EndAll();
    EXPECT_TRUE(process.waitForFinished(30000)) << "the program runs on";
    EXPECT_EQ(process.state(), QProcess::NotRunning);
}

}  // namespace
}  // namespace tervanta
