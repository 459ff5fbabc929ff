#pragma once

// Run Batch's run: the runner behind a progress dialog, the summary at its end, and a window that,
// closed during a run, closes once the run's tools are ended and cleaned up.

#include <QObject>
#include <QString>

#include "runner/batch_runner.h"

class QWidget;

namespace tervanta {

class DesktopServices;
class RunProgressDialog;

class BatchRunController : public QObject {
    Q_OBJECT

public:
    // The dialog and the messages belong to window, which the controller closes when asked to.
    BatchRunController(DesktopServices& desktop, QWidget& window);
    ~BatchRunController() override;

    // Runs the job as CreateBatch left it; ignored while a run goes on.
    void Start(const BatchJob& job, const RunOptions& options);
    // Whether the window may close now. During a run it asks, and on yes interrupts the run and
    // closes the window once the run ended.
    bool AllowClose();

    // The run while it goes on, else nullptr.
    BatchRunner* Runner() const { return runner_; }
    RunProgressDialog* Progress() const { return progress_; }

private:
    void Ended(const RunResult& result);

    DesktopServices& desktop_;
    QWidget& window_;
    QString gdal_;  // the GDAL installation the stacks ran in, for the summary
    BatchRunner* runner_ = nullptr;
    RunProgressDialog* progress_ = nullptr;
    bool closeWhenRunEnds_ = false;
};

}  // namespace tervanta
