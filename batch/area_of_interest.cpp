#include "batch/area_of_interest.h"

#include <string>

#include "batch/batch_job.h"

namespace tervanta {
namespace {

bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

std::string Corner(std::string_view longitude, std::string_view latitude) {
    return std::string(longitude) + ' ' + std::string(latitude);
}

}  // namespace

bool NamesSubset(std::string_view west, std::string_view north, std::string_view east, std::string_view south) {
    const bool allBlank = IsBlank(west) && IsBlank(north) && IsBlank(east) && IsBlank(south);
    return !allBlank && Corner(west, north) != "0 0" && Corner(east, south) != "0 0";
}

void SetCorners(BatchJob& job) {
    job.upperLeft = Corner(job.west, job.north);
    job.lowerRight = Corner(job.east, job.south);
    job.writeCorners = NamesSubset(job.west, job.north, job.east, job.south);
}

}  // namespace tervanta
