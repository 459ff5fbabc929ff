#pragma once

// What the window shows while a batch runs: the step under way, a bar of granules done, the
// counts, the time elapsed and left, and Cancel.

#include <QProgressBar>
#include <QProgressDialog>
#include <QString>

#include "runner/batch_runner.h"

namespace tervanta {

class RunProgressDialog : public QProgressDialog {
    Q_OBJECT

public:
    explicit RunProgressDialog(QWidget* parent);

    void ShowStep(const QString& text);
    void ShowProgress(const RunProgress& progress);

private:
    void Refresh();

    QProgressBar* bar_;
    QString step_;
    QString counts_;
};

// "12 of 120 granules done, 1 failed, 3 already done"
QString ProgressCounts(const RunProgress& progress);
// "0:00:42 elapsed, about 0:05:10 left"
QString ProgressTimes(const RunProgress& progress);

}  // namespace tervanta
