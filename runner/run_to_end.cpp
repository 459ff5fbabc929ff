#include "runner/run_to_end.h"

#include <QEventLoop>

namespace tervanta {

RunResult RunToEnd(BatchRunner& runner, const BatchJob& job, const RunOptions& options) {
    QEventLoop loop;
    RunResult result;
    QObject::connect(&runner, &BatchRunner::Finished, &loop, [&](const RunResult& finished) {
        result = finished;
        loop.quit();
    });
    runner.Start(job, options);
    // Finished never comes from within Start, so the loop is running when it does.
    loop.exec();
    return result;
}

}  // namespace tervanta
