// tervanta-batch built without Qt, as the sanitizer and fuzzing builds are: it writes batches only.

#include "cli/run_command.h"

namespace tervanta {

std::optional<std::string> PrepareRun(BatchJob&) {
    return "this tervanta-batch was built without Qt and cannot run a batch: leave out --run and start the "
           "script it writes";
}

int RunCreatedBatch(const BatchJob&, const RunRequest&, std::ostream&, std::ostream&) { return kExitGranulesFailed; }

}  // namespace tervanta
