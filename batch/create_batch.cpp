#include "batch/create_batch.h"

#include <filesystem>

#include "batch/ascii_text.h"
#include "batch/batch_script.h"
#include "batch/folder_listing.h"
#include "batch/granule_discovery.h"
#include "batch/output_names.h"
#include "batch/parameter_file.h"
#include "batch/run_inputs.h"
#include "batch/run_report.h"
#include "batch/script_dialect.h"
#include "batch/text_file.h"
#include "batch/tool_folders.h"

namespace tervanta {
namespace {

namespace fs = std::filesystem;
using Kind = RunMessage::Kind;

std::optional<RunMessage> FolderUnreadable(const BatchJob& job, const FolderListing& listing) {
    if (job.sourceDir.empty()) {
        return RunMessage{Kind::Error, "No HDF files folder is given. Choose the folder that holds the granules.", {}};
    }
    if (listing.error.empty()) return std::nullopt;
    return RunMessage{Kind::Error,
                      "The HDF files folder " + Quoted(job.sourceDir) + " cannot be read: " + listing.error +
                          ". Choose an existing folder that you may open.",
                      {}};
}

RunMessage WriteFailed(std::string_view what, std::string_view path, std::string_view reason, const BatchJob& job,
                       std::size_t parameterFilesWritten) {
    return {Kind::Error,
            std::string(what) + ' ' + Quoted(path) + " cannot be written: " + std::string(reason) +
                ". Parameter files written: " + std::to_string(parameterFilesWritten) + " of " +
                std::to_string(job.granuleCount) +
                "; the previous script is unchanged. Make room for the file and create the batch again.",
            {}};
}

// Writes every parameter file; answers the failure, if any, with the count written before it.
std::optional<RunMessage> WriteParameterFiles(const BatchJob& job) {
    for (std::size_t i = 0; i < job.granuleCount; ++i) {
        const std::string path = ParameterFilePath(job, i);
        const std::string reason = WriteTextFile(path, GeneratedFile::ParameterFile, ParameterFileLines(job, i));
        if (!reason.empty()) return WriteFailed("The parameter file", path, reason, job, i);
    }
    return std::nullopt;
}

// The script goes to a temporary name first and replaces the previous one only once every
// parameter file and the whole script are written, so a failed run never leaves a truncated
// script behind and never destroys the previous one.
std::optional<RunMessage> WriteFiles(const BatchJob& job, const ScriptDialect& dialect) {
    const std::string partialPath = job.batchPath + ".partial";
    TextFile script(partialPath, dialect.Kind());
    const auto abandon = [&](std::optional<RunMessage> failure) {
        script.Close();
        std::error_code ignored;
        fs::remove(partialPath, ignored);
        return failure;
    };
    const auto scriptFailed = [&](std::string_view reason) {
        return abandon(WriteFailed("The script", job.batchPath, reason, job, job.granuleCount));
    };

    if (std::string reason = script.Create(); !reason.empty()) {
        return abandon(WriteFailed("The script", job.batchPath, reason, job, 0));
    }
    script.WriteLines(ScriptHeaderLines(job, dialect));
    if (std::optional<RunMessage> failure = WriteParameterFiles(job)) return abandon(failure);
    EmitScriptCommands(job, dialect, [&script](const std::vector<std::string>& lines) { script.WriteLines(lines); });
    if (std::string reason = script.Close(); !reason.empty()) return scriptFailed(reason);

    std::error_code error;
    // The analyst runs the shell script as a program.
    if (dialect.Kind() == GeneratedFile::ShellScript) {
        fs::permissions(partialPath, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add, error);
        if (error) return scriptFailed(error.message());
    }
    fs::rename(partialPath, job.batchPath, error);
    if (error) return scriptFailed(error.message());
    return std::nullopt;
}

// A missing tool is no reason to refuse the run, but the script would fail when run.
std::vector<std::string> MissingToolWarnings(const BatchJob& job) {
    std::vector<std::string> warnings;
    const auto check = [&](const std::string& folder, std::string_view program) {
        std::error_code ignored;
        if (!folder.empty() && !fs::exists(fs::path(folder + std::string(program)), ignored)) {
            warnings.push_back(std::string(program) + " is not in " + Quoted(folder) +
                               ", so the script will fail when run. Choose the folder that holds it.");
        }
    };
    check(job.mrtDir, kSwath2gridProgram);
    if (job.stackBands) check(job.mergeDir, "gdal_merge.py");
    return warnings;
}

}  // namespace

RunOutcome CreateBatch(BatchJob& job, RunReporter& reporter) {
    const auto stop = [&](const RunMessage& message) {
        reporter.Show(message);
        return RunOutcome::Stopped;
    };
    if (std::optional<RunMessage> refusal = PrepareInputs(job)) return stop(*refusal);

    const FolderListing listing = job.sourceDir.empty() ? FolderListing{} : ListFolderFiles(job.sourceDir);
    if (std::optional<RunMessage> unreadable = FolderUnreadable(job, listing)) return stop(*unreadable);
    const DiscoveryReport discovery = DiscoverGranules(job, listing.fileNames);
    if (job.granuleCount == 0) {
        reporter.Show({Kind::Information, std::string(kNoGranulesMessage), NothingToProcessDetail(job, discovery)});
        return RunOutcome::NoGranules;
    }
    AssignOutputBases(job);

    const ScriptDialect& dialect = DialectFor(job.scriptFlavour);
    job.batchPath = job.sourceDir + std::string(dialect.FileName());
    if (std::optional<RunMessage> failure = WriteFiles(job, dialect)) return stop(*failure);
    reporter.Show({Kind::Information, std::string(kDoneMessage), DoneDetail(job, discovery, MissingToolWarnings(job))});
    return RunOutcome::Done;
}

}  // namespace tervanta
