#pragma once

// Runs a created batch from the tool itself: the granules' steps as the script would run them,
// several granules at a time, driven by Qt's event loop so a window stays responsive.

#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

#include "batch/batch_job.h"

namespace tervanta {

struct RunOptions {
    int jobs = 0;  // granules processed at once; 0 or less: one per core
    // How long one call may run before it is ended and its granule failed; zero for no limit.
    std::chrono::milliseconds stepTimeLimit{0};
    // How long GDAL's environment script (o4w_env.bat) may run before it is ended with all it
    // started: it only sets variables, and one that waits for a key must not hold up the run.
    std::chrono::milliseconds environmentTimeLimit{std::chrono::seconds(60)};
};

// Counts are of granules. done counts every granule that ended, whatever its outcome.
struct RunProgress {
    std::size_t done = 0;
    std::size_t failed = 0;
    std::size_t alreadyDone = 0;  // skipped: an earlier run finished them and their outputs are unchanged
    std::size_t total = 0;
    std::chrono::milliseconds elapsed{0};
    // Known once a granule was processed rather than skipped.
    std::optional<std::chrono::milliseconds> timeLeft;
};

struct GranuleFailure {
    QString text;     // as the summary names it: "MOD021KM.A2010183.0520.061.2010183141919 (stacking)"
    QString reason;   // the tool's last words, "timed out after 0:30:00", and whether the disk is full
    QString logPath;  // the output of the granule's calls
};

struct RunResult {
    QString summary;  // the line the script prints at its end
    QList<GranuleFailure> failures;
    std::size_t alreadyDone = 0;
    bool interrupted = false;
    // "the disk holding /data/modis/ is full (12 MB free)" when no further granule was started for it.
    QString diskFull;
    bool Succeeded() const { return failures.isEmpty() && !interrupted; }
};

class RunScheduler;

// Readies a job for a run before CreateBatch writes its files: the tools run in working folders
// of their own, while the parameter files and the tools' arguments name files by the source
// folder, so a relative one is made absolute by the current folder.
void PrepareForRun(BatchJob& job);

class BatchRunner : public QObject {
    Q_OBJECT

public:
    explicit BatchRunner(QObject* parent = nullptr);
    ~BatchRunner() override;

    // The job as CreateBatch left it. Returns at once; Finished follows, also for an empty job.
    // Ignored while a run is going on.
    void Start(const BatchJob& job, const RunOptions& options = {});
    // Starts no further granule, ends the running calls with all they started and removes what
    // they had half written; parameter files and finished outputs stay.
    void Interrupt();
    bool IsRunning() const;

    // Where a granule's calls run and write their log: "<source folder>tervanta-run/<granule name>/".
    static QString WorkingFolder(const BatchJob& job, std::size_t granule);
    static QString LogPath(const BatchJob& job, std::size_t granule);

signals:
    // "Reprojecting 3 of 120: ...", "Stacking 3 of 120: ...", "Already done 3 of 120: ...".
    void StepStarted(const QString& text);
    void Progress(const tervanta::RunProgress& progress);
    void Finished(const tervanta::RunResult& result);

private:
    std::unique_ptr<RunScheduler> scheduler_;
};

}  // namespace tervanta
