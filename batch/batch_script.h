#pragma once

// The lines of the script the analyst runs after a run: environment, reprojection, stacking and
// removals, in that order.

#include <functional>
#include <string>
#include <vector>

namespace tervanta {

struct BatchJob;
class ScriptDialect;

// What stands before the per-granule commands: the preamble and the tools' environment.
std::vector<std::string> ScriptHeaderLines(const BatchJob& job, const ScriptDialect& dialect);

using ScriptLineSink = std::function<void(const std::vector<std::string>& lines)>;

// Hands the per-granule commands to sink one granule's block at a time, so that a script of any
// length is never held whole: every granule is reprojected before any stack is built.
void EmitScriptCommands(const BatchJob& job, const ScriptDialect& dialect, const ScriptLineSink& sink);

}  // namespace tervanta
