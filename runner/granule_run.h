#pragma once

// One granule's steps, one call at a time, under the script's rules: a removal only after the
// call it depends on succeeded, no stack after a failed reprojection.

#include <QObject>
#include <QProcess>
#include <QString>
#include <optional>

#include "batch/run_plan.h"

namespace tervanta {

class ToolLauncher;

enum class GranuleOutcome { Succeeded, AlreadyDone, Failed, Cancelled };

struct GranuleReport {
    GranuleOutcome outcome = GranuleOutcome::Succeeded;
    bool reprojected = false;
    bool stacked = false;
    std::optional<StepKind> failedStep;
};

class GranuleRun : public QObject {
    Q_OBJECT

public:
    // The calls run in workingFolder and append their output to logPath; launcher outlives the run.
    GranuleRun(GranuleSteps steps, std::size_t granuleCount, QString workingFolder, QString logPath,
               const ToolLauncher& launcher, QObject* parent = nullptr);

    const GranuleSteps& Steps() const { return steps_; }
    const QString& LogPath() const { return logPath_; }

    // Ended follows, possibly before Start returns.
    void Start();
    void Cancel();

signals:
    void StepStarted(const QString& text);
    void Ended(const tervanta::GranuleReport& report);

private:
    const ToolCall& Call() const;
    void StartCall(StepKind step);
    void CallEnded(bool succeeded, const QString& outcome);
    void End(GranuleOutcome outcome);
    void Log(const QString& text) const;

    GranuleSteps steps_;
    std::size_t granuleCount_;
    QString workingFolder_;
    QString logPath_;
    const ToolLauncher& launcher_;
    QProcess process_;
    StepKind step_ = StepKind::Reprojection;
    bool cancelled_ = false;
    GranuleReport report_;
};

// A granule whose every final output exists and is newer than its granule file was processed
// by an earlier run.
bool IsAlreadyDone(const GranuleSteps& steps);

}  // namespace tervanta
