#pragma once

// A job as the run leaves it just before writing: granules discovered and output bases chosen.

#include <string>
#include <vector>

#include "batch/batch_job.h"

namespace tervanta::testing {

// The product's row fills bandCount, sdsName and the default mask, as choosing it in the window does;
// the script is the batch script.
BatchJob JobFor(const std::string& productType, const std::string& sourceDir);

// Runs the run's stages up to writing: inputs, discovery of fileNames and output names.
void PrepareGranules(BatchJob& job, const std::vector<std::string>& fileNames);

}  // namespace tervanta::testing
