#pragma once

// For callers without an event loop of their own, such as the command line: a run that
// returns when it is over. Listeners connected to the runner beforehand hear it as it goes.

#include "runner/batch_runner.h"

namespace tervanta {

// Needs a QCoreApplication; spins a local event loop until the runner finishes.
RunResult RunToEnd(BatchRunner& runner, const BatchJob& job, const RunOptions& options = {});

}  // namespace tervanta
