/*
 * Settles a batch's folders and hands each run to a fresh RunScheduler, which is kept until the
 * next Start and reports through this object's signals.
 */
#include "runner/batch_runner.h"

#include <QDir>

#include "runner/run_scheduler.h"

namespace tervanta {

void PrepareForRun(BatchJob& job) {
    // cleanPath drops a trailing slash, so the one added next ends the folder: "data" under /home
    // becomes /home/data/, and WorkingFolder appends to it directly.
    const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromStdString(job.sourceDir)));
    job.sourceDir = QDir::toNativeSeparators(folder + QLatin1Char('/')).toStdString();
}

BatchRunner::BatchRunner(QObject* parent) : QObject(parent) {}

// Defined here, where RunScheduler is a complete type, as unique_ptr needs to delete it.
BatchRunner::~BatchRunner() = default;

void BatchRunner::Start(const BatchJob& job, const RunOptions& options) {
    if (IsRunning()) return;
    // The last run may be telling its listeners that it finished, from inside its own code.
    if (scheduler_) scheduler_.release()->deleteLater();
    scheduler_ = std::make_unique<RunScheduler>(*this, job, options);
    scheduler_->Start();
}

void BatchRunner::Interrupt() {
    if (scheduler_) scheduler_->Interrupt();
}

bool BatchRunner::IsRunning() const { return scheduler_ && scheduler_->IsRunning(); }

// granule indexes job.granules and must be below its size.
QString BatchRunner::WorkingFolder(const BatchJob& job, std::size_t granule) {
    return QDir::toNativeSeparators(QString::fromStdString(job.sourceDir) + QStringLiteral("tervanta-run/") +
                                    QString::fromStdString(job.granules[granule].name) + QLatin1Char('/'));
}

QString BatchRunner::LogPath(const BatchJob& job, std::size_t granule) {
    return WorkingFolder(job, granule) + QStringLiteral("output.log");
}

}  // namespace tervanta
