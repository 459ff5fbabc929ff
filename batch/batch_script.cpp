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

void EmitScriptCommands(const BatchJob& job, const ScriptDialect& dialect, const ScriptLineSink& sink) {
    std::vector<std::string> lines;
    const std::string swath2grid = dialect.Quote(job.mrtDir + "swath2grid");
    for (std::size_t i = 0; i < job.granuleCount; ++i) {
        lines.clear();
        const std::string parameterFile = ParameterFilePath(job, i);
        lines.push_back(swath2grid + " -pf=" + dialect.Quote(parameterFile));
        if (job.removeParams) lines.push_back(dialect.RemoveFile(parameterFile));
        sink(lines);
    }
    if (!job.stackBands) return;

    const std::string merge =
        std::string(dialect.PythonCommand()) + ' ' + dialect.Quote(job.mergeDir + "gdal_merge.py") + " -o ";
    for (std::size_t i = 0; i < job.granuleCount; ++i) {
        lines.clear();
        std::string line = merge + dialect.Quote(StackPath(job, i)) + ' ';
        for (const int band : job.selectedBands) line += dialect.Quote(BandFilePath(job, i, band)) + ' ';
        lines.push_back(line + " -separate");
        if (job.removeBands) {
            for (const int band : job.selectedBands) lines.push_back(dialect.RemoveFile(BandFilePath(job, i, band)));
        }
        sink(lines);
    }
}

}  // namespace tervanta
