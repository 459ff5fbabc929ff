#include "batch/batch_script.h"

#include "batch/batch_job.h"
#include "batch/output_names.h"
#include "batch/script_dialect.h"
#include "batch/tool_folders.h"

namespace tervanta {

std::vector<std::string> ScriptHeaderLines(const BatchJob& job, const ScriptDialect& dialect) {
    std::vector<std::string> lines = dialect.Preamble();
    // swath2grid finds its projection tables through MRTDATADIR.
    lines.push_back(dialect.SetVariable("MRTDATADIR", MrtDataFolder(job.mrtDir)));
    if (job.stackBands) {
        lines.push_back(dialect.PrependToPath(job.mergeDir));
        lines.push_back(dialect.SetVariable("PYTHONPATH", PythonRoot(job.mergeDir) + "pymod"));
    }
    return lines;
}

// Lines are rebuilt in place, so that a long run reuses their memory rather than allocating anew.
void EmitScriptCommands(const BatchJob& job, const ScriptDialect& dialect, const ScriptLineSink& sink) {
    std::vector<std::string> lines;
    const auto startLine = [&lines](std::size_t index, std::string_view start) -> std::string& {
        if (lines.size() <= index) lines.resize(index + 1);
        return lines[index].assign(start);
    };
    const std::string swath2grid = dialect.Quote(job.mrtDir + "swath2grid") + " -pf=";
    for (std::size_t i = 0; i < job.granuleCount; ++i) {
        const std::string parameterFile = ParameterFilePath(job, i);
        dialect.AppendQuoted(startLine(0, swath2grid), parameterFile);
        if (job.removeParams) dialect.AppendQuoted(startLine(1, dialect.RemoveCommand()), parameterFile);
        lines.resize(job.removeParams ? 2 : 1);
        sink(lines);
    }
    if (!job.stackBands) return;

    const std::string merge =
        std::string(dialect.PythonCommand()) + ' ' + dialect.Quote(job.mergeDir + "gdal_merge.py") + " -o ";
    std::vector<std::string> bandFiles;
    for (std::size_t i = 0; i < job.granuleCount; ++i) {
        BandFilePaths(job, i, bandFiles);
        std::string& stack = startLine(0, merge);
        dialect.AppendQuoted(stack, StackPath(job, i));
        stack.push_back(' ');
        for (const std::string& bandFile : bandFiles) {
            dialect.AppendQuoted(stack, bandFile);
            stack.push_back(' ');
        }
        stack.append(" -separate");
        std::size_t count = 1;
        if (job.removeBands) {
            for (const std::string& bandFile : bandFiles) {
                dialect.AppendQuoted(startLine(count++, dialect.RemoveCommand()), bandFile);
            }
        }
        lines.resize(count);
        sink(lines);
    }
}

}  // namespace tervanta
