#include "runner/run_scheduler.h"

#include <QDir>
#include <QThread>
#include <algorithm>

#include "runner/durable_files.h"
#include "runner/environment_script.h"
#include "runner/granule_run.h"
#include "runner/time_left.h"

namespace tervanta {
namespace {

constexpr std::chrono::seconds kProgressInterval{1};
// Before any output is written, the room a granule's outputs are likely to need.
constexpr qint64 kRoomBeforeAnyOutput = 64 * 1024 * 1024;
constexpr qint64 kMegabyte = 1024 * 1024;

std::size_t JobCount(const RunOptions& options, std::size_t granuleCount) {
    const int chosen = options.jobs > 0 ? options.jobs : QThread::idealThreadCount();
    return std::clamp<std::size_t>(static_cast<std::size_t>(std::max(chosen, 1)), 1,
                                   std::max<std::size_t>(granuleCount, 1));
}

QString AlreadyDoneText(const GranuleSteps& steps, std::size_t granuleCount) {
    return QStringLiteral("Already done %1 of %2: %3")
        .arg(steps.number)
        .arg(granuleCount)
        .arg(QString::fromStdString(steps.granuleName));
}

}  // namespace

RunScheduler::RunScheduler(BatchRunner& runner, const BatchJob& job, const RunOptions& options)
    : runner_(runner),
      job_(job),
      environmentTimeLimit_(options.environmentTimeLimit),
      jobs_(JobCount(options, job.granules.size())),
      stepTimeLimit_(options.stepTimeLimit) {
    progress_.total = job_.granules.size();
    tally_.granuleCount = job_.granules.size();
    tally_.stacking = job_.stackBands;
    ticker_.setInterval(kProgressInterval);
    connect(&ticker_, &QTimer::timeout, this, &RunScheduler::EmitProgress);
}

RunScheduler::~RunScheduler() = default;

void RunScheduler::Start() {
    clock_.start();
    ticker_.start();
    // Listeners connect before their first signal, even when nothing is left to run.
    QMetaObject::invokeMethod(this, &RunScheduler::Begin, Qt::QueuedConnection);
}

// Every stack needs the environment GDAL's environment script leaves, so it runs before any
// granule starts, as the batch script's call line does; the event loop goes on meanwhile.
void RunScheduler::Begin() {
    const std::optional<std::string> script = EnvironmentScript(job_);
    if (!script || Stopping() || job_.granules.empty()) {
        Prepared({QProcessEnvironment::systemEnvironment(), {}});
        return;
    }
    emit runner_.StepStarted(QStringLiteral("Preparing GDAL's environment..."));
    environment_ = std::make_unique<EnvironmentScriptRun>(
        QString::fromStdString(*script), QProcessEnvironment::systemEnvironment(), environmentTimeLimit_);
    connect(environment_.get(), &EnvironmentScriptRun::Ended, this, [this](const ScriptEnvironment& left) {
        // It is telling its end from inside its own code.
        environment_.release()->deleteLater();
        Prepared(left);
    });
    environment_->Start();
}

void RunScheduler::Prepared(const ScriptEnvironment& start) {
    launcher_.emplace(job_, start);
    launcher_->SetCallsAtOnce(jobs_);
    Fill();
}

void RunScheduler::Interrupt() {
    if (interrupted_ || finished_) return;
    interrupted_ = true;
    // Ends GDAL's environment script, should it still run, with everything it started.
    environment_.reset();
    for (GranuleRun* granule : std::vector<GranuleRun*>(running_)) granule->Interrupt();
    FinishWhenIdle();
}

// A granule may end inside its Start (already done, or a program that cannot be found); the
// loop then starts the next one instead of recursing once per such granule.
void RunScheduler::Fill() {
    if (filling_) return;
    filling_ = true;
    while (!Stopping() && next_ < job_.granules.size() && running_.size() < jobs_) StartGranule(next_++);
    filling_ = false;
    FinishWhenIdle();
}

void RunScheduler::StartGranule(std::size_t index) {
    GranuleSteps steps;
    PlanGranule(job_, index, steps);
    auto* granule = new GranuleRun(std::move(steps), job_.granules.size(), BatchRunner::WorkingFolder(job_, index),
                                   BatchRunner::LogPath(job_, index), *launcher_, stepTimeLimit_, this);
    connect(granule, &GranuleRun::StepStarted, &runner_, &BatchRunner::StepStarted);
    connect(granule, &GranuleRun::Ended, this,
            [this, granule](const GranuleReport& report) { GranuleEnded(granule, report); });
    running_.push_back(granule);
    granule->Start();
}

void RunScheduler::GranuleEnded(GranuleRun* granule, const GranuleReport& report) {
    running_.erase(std::find(running_.begin(), running_.end(), granule));
    granule->deleteLater();
    const GranuleSteps& steps = granule->Steps();
    if (report.outcome != GranuleOutcome::Interrupted) {
        ++progress_.done;
        elapsedAtLastEnd_ = std::chrono::milliseconds(clock_.elapsed());
    }
    largestOutput_ = std::max(largestOutput_, report.largestOutput);
    const bool alreadyDone = report.outcome == GranuleOutcome::AlreadyDone;
    if (alreadyDone) {
        ++progress_.alreadyDone;
        emit runner_.StepStarted(AlreadyDoneText(steps, job_.granules.size()));
    }
    tally_.reprojected += report.reprojected || alreadyDone;
    tally_.stacked += report.stacked || (alreadyDone && job_.stackBands);
    if (report.failedStep) {
        ++progress_.failed;
        QString reason = report.reason;
        if (const QString full = CheckDisk(); !full.isEmpty()) reason += QStringLiteral("; ") + full;
        failures_.push_back(
            {*report.failedStep,
             steps.number,
             {QString::fromStdString(FailureText(steps, *report.failedStep)), reason, granule->LogPath()}});
    }
    EmitProgress();
    Fill();
}

// A step that failed on a disk with less room than the largest output so far failed for want of
// room, most likely, and so would every granule started after it: the run starts no further one,
// lets the running ones end, and says why. Empty while there is room.
QString RunScheduler::CheckDisk() {
    if (interrupted_ || !diskFull_.isEmpty()) return {};
    const QString folder = QString::fromStdString(job_.sourceDir);
    const qint64 available = FreeSpaceIn(folder);
    const qint64 needed = largestOutput_ > 0 ? largestOutput_ : kRoomBeforeAnyOutput;
    if (available < 0 || available >= needed) return {};
    diskFull_ = QStringLiteral("the disk holding %1 is full (%2 MB free)")
                    .arg(QDir::toNativeSeparators(folder))
                    .arg(available / kMegabyte);
    return diskFull_;
}

void RunScheduler::EmitProgress() {
    progress_.elapsed = std::chrono::milliseconds(clock_.elapsed());
    progress_.timeLeft = EstimateTimeLeft(elapsedAtLastEnd_, progress_.elapsed - elapsedAtLastEnd_,
                                          progress_.done - progress_.alreadyDone, progress_.total - progress_.done);
    emit runner_.Progress(progress_);
}

// The script names reprojection failures before stacking failures, each in the granules' order.
void RunScheduler::FinishWhenIdle() {
    if (finished_ || !running_.empty() || (!Stopping() && next_ < job_.granules.size())) return;
    finished_ = true;
    ticker_.stop();
    std::sort(failures_.begin(), failures_.end(), [](const Failure& a, const Failure& b) {
        return a.step != b.step ? a.step == StepKind::Reprojection : a.number < b.number;
    });
    RunResult result;
    for (const Failure& failure : failures_) {
        tally_.failures.push_back(failure.failure.text.toStdString());
        result.failures.append(failure.failure);
    }
    const bool leftUnstarted = next_ < job_.granules.size();
    tally_.end = interrupted_ ? RunEnd::Interrupted : leftUnstarted ? RunEnd::Stopped : RunEnd::Finished;
    result.summary = QString::fromStdString(RunSummary(tally_));
    result.alreadyDone = progress_.alreadyDone;
    result.interrupted = interrupted_;
    if (leftUnstarted) result.diskFull = diskFull_;
    EmitProgress();
    emit runner_.Finished(result);
}

}  // namespace tervanta
