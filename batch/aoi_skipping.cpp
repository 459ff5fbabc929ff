#include "batch/aoi_skipping.h"

#include <array>
#include <optional>

#include "batch/area_of_interest.h"
#include "batch/batch_job.h"
#include "batch/granule_discovery.h"

namespace tervanta {
namespace {

// The lists that hold one entry per granule, in the same order.
std::array<std::vector<std::string>*, 5> GranuleLists(BatchJob& job) {
    return {&job.granuleNames, &job.granuleFileNames, &job.granuleKeys, &job.geoFileNames, &job.outputBases};
}

}  // namespace

void SkipGranulesOutsideAoi(BatchJob& job, DiscoveryReport& report) {
    if (!job.skipOutsideAoi || !job.footprintOf) return;
    const std::optional<LonLatBox> area = AreaOfInterest(job);
    if (!area) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < job.granuleCount; ++i) {
        const std::optional<Footprint> footprint =
            job.footprintOf(job.sourceDir + job.granuleFileNames[i], job.sourceDir + job.geoFileNames[i]);
        if (!footprint) {
            report.footprintUnknown.push_back(job.granuleFileNames[i]);
        } else if (!ReachesArea(*footprint, *area)) {
            report.skipped.push_back({job.granuleFileNames[i], SkipReason::OutsideAoi});
            continue;
        }
        if (kept != i) {
            for (std::vector<std::string>* list : GranuleLists(job)) (*list)[kept] = std::move((*list)[i]);
        }
        ++kept;
    }
    for (std::vector<std::string>* list : GranuleLists(job)) list->resize(kept);
    job.granuleCount = kept;
}

}  // namespace tervanta
