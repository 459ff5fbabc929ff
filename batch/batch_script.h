#pragma once

// The lines of the script the analyst runs after a run: environment, reprojection, stacking and
// removals, in that order.

#include <string>
#include <vector>

namespace tervanta {

struct BatchJob;
class ScriptDialect;

// What stands before the per-granule commands: the preamble and the tools' environment.
std::vector<std::string> ScriptHeaderLines(const BatchJob& job, const ScriptDialect& dialect);

// Every granule is reprojected before any stack is built.
std::vector<std::string> ScriptCommandLines(const BatchJob& job, const ScriptDialect& dialect);

}  // namespace tervanta
