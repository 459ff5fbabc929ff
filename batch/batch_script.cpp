#include "batch/batch_script.h"

#include "batch/batch_job.h"
#include "batch/run_plan.h"
#include "batch/run_summary.h"
#include "batch/script_dialect.h"

namespace tervanta {
namespace {

void FillStep(const ScriptDialect& dialect, const GranuleSteps& granule, std::size_t granuleCount, StepKind kind,
              ScriptStep& step) {
    const bool reprojection = kind == StepKind::Reprojection;
    step.granule = granule.number;
    step.afterReprojection = !reprojection;
    step.progress = ProgressText(kind, granule, granuleCount);
    step.command = dialect.Command(reprojection ? granule.reprojection : *granule.stacking);
    step.tally = reprojection ? "reprojected" : "stacked";
    step.failure = FailureText(granule, kind);
    step.removals.clear();
    for (const std::string& file : reprojection ? granule.afterReprojection : granule.afterStacking) {
        step.removals.push_back(dialect.RemoveFile(file));
    }
}

}  // namespace

std::vector<std::string> ScriptHeaderLines(const BatchJob& job, const ScriptDialect& dialect) {
    std::vector<std::string> lines = dialect.Preamble();
    for (const EnvironmentSetting& setting : RunEnvironment(job)) {
        lines.push_back(setting.prependsToPath ? dialect.PrependToPath(setting.value)
                                               : dialect.SetVariable(setting.name, setting.value));
    }
    for (std::string& line : dialect.TallyLines()) lines.push_back(std::move(line));
    return lines;
}

void EmitScriptCommands(const BatchJob& job, const ScriptDialect& dialect, const ScriptLineSink& sink) {
    GranuleSteps granule;
    ScriptStep step;
    std::vector<std::string> lines;
    const auto emit = [&](StepKind kind) {
        for (std::size_t i = 0; i < job.granuleCount; ++i) {
            PlanGranule(job, i, granule);
            FillStep(dialect, granule, job.granuleCount, kind, step);
            lines.clear();
            dialect.AppendStep(lines, step);
            sink(lines);
        }
    };
    emit(StepKind::Reprojection);
    if (job.stackBands) emit(StepKind::Stacking);
    sink(dialect.SummaryLines(job.granuleCount, job.stackBands));
}

}  // namespace tervanta
