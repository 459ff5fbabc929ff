#include "runner/granule_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

#include "batch/run_summary.h"
#include "runner/tool_launcher.h"

namespace tervanta {
namespace {

void RemoveFiles(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) QFile::remove(QString::fromStdString(path));
}

QString CommandLine(const LaunchCommand& command) {
    QStringList words{QDir::toNativeSeparators(command.program)};
    for (const QString& argument : command.arguments) {
        words.append(argument.contains(QLatin1Char(' ')) ? QLatin1Char('"') + argument + QLatin1Char('"') : argument);
    }
    return words.join(QLatin1Char(' '));
}

}  // namespace

bool IsAlreadyDone(const GranuleSteps& steps) {
    const std::vector<std::string>& outputs = steps.FinalOutputs();
    if (outputs.empty()) return false;
    const QDateTime granuleTime = QFileInfo(QString::fromStdString(steps.granuleFile)).lastModified();
    for (const std::string& output : outputs) {
        const QFileInfo file(QString::fromStdString(output));
        if (!file.isFile() || file.lastModified() <= granuleTime) return false;
    }
    return true;
}

GranuleRun::GranuleRun(GranuleSteps steps, std::size_t granuleCount, QString workingFolder, QString logPath,
                       const ToolLauncher& launcher, QObject* parent)
    : QObject(parent),
      steps_(std::move(steps)),
      granuleCount_(granuleCount),
      workingFolder_(std::move(workingFolder)),
      logPath_(std::move(logPath)),
      launcher_(launcher) {
    process_.setProcessEnvironment(launcher_.Environment());
    process_.setProcessChannelMode(QProcess::MergedChannels);
    connect(&process_, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        const bool normal = status == QProcess::NormalExit;
        CallEnded(normal && exitCode == 0,
                  normal ? QStringLiteral("exit status %1").arg(exitCode) : QStringLiteral("ended abnormally"));
    });
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            CallEnded(false, QStringLiteral("could not start: ") + process_.errorString());
    });
}

const ToolCall& GranuleRun::Call() const {
    return step_ == StepKind::Reprojection ? steps_.reprojection : *steps_.stacking;
}

void GranuleRun::Start() {
    if (IsAlreadyDone(steps_)) {
        // The parameter file was written again for this run; the granule needs it no longer.
        RemoveFiles(steps_.afterReprojection);
        End(GranuleOutcome::AlreadyDone);
        return;
    }
    // swath2grid writes mrtswath.log and its temporary files into the folder it runs in.
    if (!QDir().mkpath(workingFolder_)) {
        report_.failedStep = StepKind::Reprojection;
        End(GranuleOutcome::Failed);
        return;
    }
    QFile::remove(logPath_);
    process_.setWorkingDirectory(workingFolder_);
    process_.setStandardOutputFile(logPath_, QIODevice::Append);
    StartCall(StepKind::Reprojection);
}

void GranuleRun::StartCall(StepKind step) {
    if (cancelled_) {
        End(GranuleOutcome::Cancelled);
        return;
    }
    step_ = step;
    const QString progress = QString::fromStdString(ProgressText(step, steps_, granuleCount_));
    emit StepStarted(progress);
    const LaunchCommand command = launcher_.CommandFor(Call());
    Log(progress + QStringLiteral("\n> ") + CommandLine(command) + QLatin1Char('\n'));
    if (!command.error.isEmpty()) {
        CallEnded(false, command.error);
        return;
    }
    process_.start(command.program, command.arguments);
}

void GranuleRun::CallEnded(bool succeeded, const QString& outcome) {
    Log(QStringLiteral("[%1]\n").arg(outcome));
    const bool reprojection = step_ == StepKind::Reprojection;
    if (succeeded) {
        (reprojection ? report_.reprojected : report_.stacked) = true;
        RemoveFiles(reprojection ? steps_.afterReprojection : steps_.afterStacking);
    } else if (cancelled_) {
        // Ended midway: what the call wrote is incomplete. Its inputs, the parameter file among them, stay.
        RemoveFiles(Call().outputs);
    }
    if (cancelled_) {
        End(GranuleOutcome::Cancelled);
    } else if (!succeeded) {
        report_.failedStep = step_;
        End(GranuleOutcome::Failed);
    } else if (reprojection && steps_.stacking) {
        // Not from within the handler of the call that just ended: QProcess is still closing it.
        QMetaObject::invokeMethod(
            this, [this] { StartCall(StepKind::Stacking); }, Qt::QueuedConnection);
    } else {
        End(GranuleOutcome::Succeeded);
    }
}

void GranuleRun::Cancel() {
    if (cancelled_) return;
    cancelled_ = true;
    if (process_.state() != QProcess::NotRunning) process_.kill();
}

void GranuleRun::End(GranuleOutcome outcome) {
    report_.outcome = outcome;
    emit Ended(report_);
}

void GranuleRun::Log(const QString& text) const {
    QFile log(logPath_);
    if (log.open(QIODevice::Append | QIODevice::Text)) log.write(text.toUtf8());
}

}  // namespace tervanta
