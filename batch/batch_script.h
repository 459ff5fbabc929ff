#pragma once

// The script the analyst runs after a run, written from the run's plan: environment,
// reprojection, stacking with the removals that follow each success, and a summary line.

#include <functional>
#include <string>
#include <vector>

namespace tervanta {

struct BatchJob;
class ScriptDialect;

// What stands before the per-granule commands: the preamble, the tools' environment and the
// run's tallies.
std::vector<std::string> ScriptHeaderLines(const BatchJob& job, const ScriptDialect& dialect);

using ScriptLineSink = std::function<void(const std::vector<std::string>& lines)>;

// Hands the rest of the script to sink one granule's block at a time, so that a script of any
// length is never held whole: every granule is reprojected before any stack is built, and the
// summary comes last.
void EmitScriptCommands(const BatchJob& job, const ScriptDialect& dialect, const ScriptLineSink& sink);

}  // namespace tervanta
