#include "batch/create_batch.h"

#include "batch/area_of_interest.h"
#include "batch/band_mask.h"
#include "batch/batch_script.h"
#include "batch/folder_listing.h"
#include "batch/granule_discovery.h"
#include "batch/output_names.h"
#include "batch/parameter_file.h"
#include "batch/script_dialect.h"
#include "batch/text_file.h"

#include <filesystem>
#include <optional>

namespace tervanta {
namespace {

using Kind = RunMessage::Kind;

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string CountOf(std::size_t count, std::string_view thing) {
    return std::to_string(count) + ' ' + std::string(thing) + (count == 1 ? "" : "s");
}

RunMessage NoBandSelected(const BatchJob& job) {
    const ProductSpec* product = FindProduct(job.productType);
    if (product == nullptr) {
        return {Kind::Error, "No MODIS type is chosen. Choose one in the MODIS type list, then create the batch again.",
                {}};
    }
    return {Kind::Error,
            "The band mask " + Quoted(job.bandMaskText) + " selects none of the " + CountOf(product->bandCount, "band") +
                " of " + job.productType + ". Mark each band to import with 1 (example: 1 0 1).",
            {}};
}

void ResolveProjection(BatchJob& job) {
    const ProjectionSpec& row = FindProjection(job.projection);
    job.projectionName = row.projectionName;
    job.projectionParameters = row.projectionParameters;
}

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
                "; the previous batch script is unchanged. Make room for the file and create the batch again.",
            {}};
}

struct ParameterFilesWritten {
    std::size_t count = 0;
    std::optional<RunMessage> failure;
};

ParameterFilesWritten WriteParameterFiles(const BatchJob& job) {
    ParameterFilesWritten written;
    for (std::size_t i = 0; i < job.granuleCount; ++i) {
        const std::string path = ParameterFilePath(job, i);
        const std::string reason = WriteTextFile(path, ParameterFileLines(job, i), "\r\n");
        if (!reason.empty()) {
            written.failure = WriteFailed("The parameter file", path, reason, job, written.count);
            return written;
        }
        ++written.count;
    }
    return written;
}

// The script goes to a temporary name first, so that a failed run never leaves a truncated
// script behind and never destroys the previous one.
std::optional<RunMessage> WriteScript(const BatchJob& job, const ScriptDialect& dialect, std::size_t& parameterFiles) {
    const std::string partialPath = job.batchPath + ".partial";
    TextFile script(partialPath, dialect.LineEnd());
    const auto discardPartial = [&] {
        std::error_code ignored;
        std::filesystem::remove(partialPath, ignored);
    };
    const auto failed = [&](std::string_view reason) {
        discardPartial();
        return WriteFailed("The batch script", job.batchPath, reason, job, parameterFiles);
    };

    if (std::string reason = script.Create(); !reason.empty()) return failed(reason);
    script.WriteLines(ScriptHeaderLines(job, dialect));
    ParameterFilesWritten written = WriteParameterFiles(job);
    parameterFiles = written.count;
    if (written.failure) {
        script.Close();
        discardPartial();
        return written.failure;
    }
    script.WriteLines(ScriptCommandLines(job, dialect));
    if (std::string reason = script.Close(); !reason.empty()) return failed(reason);

    std::error_code renameError;
    std::filesystem::rename(partialPath, job.batchPath, renameError);
    if (renameError) return failed(renameError.message());
    return std::nullopt;
}

}  // namespace

RunOutcome CreateBatch(BatchJob& job, RunReporter& reporter) {
    ParseBandMask(job);
    if (job.selectedBands.empty()) {
        reporter.Show(NoBandSelected(job));
        return RunOutcome::Stopped;
    }
    ResolveProjection(job);
    SetCorners(job);

    const FolderListing listing = job.sourceDir.empty() ? FolderListing{} : ListFolderFiles(job.sourceDir);
    if (std::optional<RunMessage> unreadable = FolderUnreadable(job, listing)) {
        reporter.Show(*unreadable);
        return RunOutcome::Stopped;
    }
    DiscoverGranules(job, listing.fileNames);
    if (job.granuleCount == 0) {
        reporter.Show({Kind::Information, std::string(kNoGranulesMessage), {}});
        return RunOutcome::NoGranules;
    }
    AssignOutputBases(job);

    const BatchDialect dialect;
    job.batchPath = job.sourceDir + std::string(dialect.FileName());
    std::size_t parameterFiles = 0;
    if (std::optional<RunMessage> failure = WriteScript(job, dialect, parameterFiles)) {
        reporter.Show(*failure);
        return RunOutcome::Stopped;
    }
    reporter.Show({Kind::Information, std::string(kDoneMessage), {}});
    return RunOutcome::Done;
}

}  // namespace tervanta
