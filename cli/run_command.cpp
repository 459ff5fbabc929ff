/*
 * Runs a created batch on this machine and reports how it went. RunCreatedBatch connects a
 * BatchRunner to the progress display and to the interrupt signals, waits in RunToEnd, then prints
 * the summary to out and the failures to err.
 */
#include "cli/run_command.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <optional>

#include "cli/batch_command.h"
#include "cli/interrupt_signals.h"
#include "cli/run_progress.h"
#include "runner/run_to_end.h"

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace tervanta {
namespace {

// The descriptor asked about is stdout's, so a stream other than std::cout counts as no terminal.
bool IsTerminal(const std::ostream& out) { return &out == &std::cout && isatty(fileno(stdout)); }

void ListFailures(const RunResult& result, std::ostream& err) {
    if (result.failures.isEmpty()) return;
    err << "Failed granules and the logs of their calls:\n";
    for (const GranuleFailure& failure : result.failures) {
        err << "  " << failure.text.toStdString() << ": " << failure.logPath.toStdString() << '\n';
        if (!failure.reason.isEmpty()) err << "    " << failure.reason.toStdString() << '\n';
    }
}

// An interruption outranks failed granules in the exit status.
int ExitStatus(const RunResult& result) {
    if (result.interrupted) return kExitInterrupted;
    return result.Succeeded() ? kExitDone : kExitGranulesFailed;
}

}  // namespace

std::optional<std::string> PrepareRun(BatchJob& job) {
    PrepareForRun(job);
    return std::nullopt;
}

int RunCreatedBatch(const BatchJob& job, const RunRequest& request, std::ostream& out, std::ostream& err) {
    // Qt's event loop needs an application object; a caller that has one keeps it.
    static int argc = 1;
    // Static and writable because QCoreApplication keeps references to argc and argv for its whole
    // life.
    static char name[] = "tervanta-batch";
    static char* argv[] = {name, nullptr};
    std::optional<QCoreApplication> application;
    if (QCoreApplication::instance() == nullptr) application.emplace(argc, argv);

    BatchRunner runner;
    ProgressDisplay display(out, IsTerminal(out));
    // The display is captured by reference, so it must last until RunToEnd returns.
    QObject::connect(&runner, &BatchRunner::StepStarted, [&](const QString& text) { display.StepStarted(text); });
    QObject::connect(&runner, &BatchRunner::Progress, [&](const RunProgress& progress) { display.Update(progress); });
    InterruptSignals interrupts([&runner] { runner.Interrupt(); });
    RunOptions options{request.jobs};
    if (request.stepTimeLimit) options.stepTimeLimit = *request.stepTimeLimit;
    const RunResult result = RunToEnd(runner, job, options);
    // Moves below the progress bar first, or the summary would start on its line.
    display.End();

    if (result.alreadyDone > 0) {
        out << "Already done by an earlier run, skipped: " << result.alreadyDone << " of " << job.granules.size()
            << " granules\n";
    }
    out << result.summary.toStdString() << '\n' << std::flush;
    ListFailures(result, err);
    if (!result.diskFull.isEmpty()) {
        err << "No further granule was started: " << result.diskFull.toStdString()
            << ". Make room on it and run the same command again to finish.\n";
    }
    if (result.interrupted) err << "Run the same command again to finish what was left.\n";
    err << std::flush;
    // Follows the flushes because a closing Windows console may end the process from here on.
    interrupts.RunEnded();
    return ExitStatus(result);
}

}  // namespace tervanta
