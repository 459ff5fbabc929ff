#include "ui/run_progress_dialog.h"

#include "runner/time_left.h"

namespace tervanta {
namespace {

QString Duration(std::chrono::milliseconds duration) { return QString::fromStdString(DurationText(duration)); }

}  // namespace

QString ProgressCounts(const RunProgress& progress) {
    QString counts =
        QStringLiteral("%1 of %2 granules done, %3 failed").arg(progress.done).arg(progress.total).arg(progress.failed);
    if (progress.alreadyDone > 0) counts += QStringLiteral(", %1 already done").arg(progress.alreadyDone);
    return counts;
}

QString ProgressTimes(const RunProgress& progress) {
    const QString left = progress.timeLeft ? QStringLiteral("about %1 left").arg(Duration(*progress.timeLeft))
                                           : QStringLiteral("time left known after the first granule");
    return Duration(progress.elapsed) + QStringLiteral(" elapsed, ") + left;
}

RunProgressDialog::RunProgressDialog(QWidget* parent)
    : QProgressDialog(QString(), QStringLiteral("Cancel"), 0, 1, parent), bar_(new QProgressBar(this)) {
    setBar(bar_);
    setWindowTitle(QStringLiteral("Run batch"));
    setObjectName(QStringLiteral("runProgress"));
    // The window behind stays drawn and answers its event loop, but takes no clicks meanwhile.
    setWindowModality(Qt::WindowModal);
    setMinimumDuration(0);
    setAutoClose(false);
    setAutoReset(false);
    setMinimumWidth(480);
}

void RunProgressDialog::ShowStep(const QString& text) {
    step_ = text;
    Refresh();
}

void RunProgressDialog::ShowProgress(const RunProgress& progress) {
    // A run of no granules shows a full bar rather than an empty one. The bar is set itself:
    // QProgressDialog::setValue turns the event loop of a modal dialog, inside the run's code that
    // reports the progress, where the run's end could be delivered.
    bar_->setMaximum(static_cast<int>(std::max<std::size_t>(progress.total, 1)));
    bar_->setValue(static_cast<int>(progress.total == 0 ? 1 : progress.done));
    counts_ = ProgressCounts(progress) + '\n' + ProgressTimes(progress);
    Refresh();
}

void RunProgressDialog::Refresh() { setLabelText(step_ + '\n' + counts_); }

}  // namespace tervanta
