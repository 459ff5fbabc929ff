#pragma once

#include <optional>
#include <string_view>

#include "batch/footprint_geometry.h"

namespace tervanta {

struct BatchJob;

// Whether the four corner texts, as typed, name a subset rectangle: a corner of "0 0" names none,
// and neither do four blank texts.
bool NamesSubset(std::string_view west, std::string_view north, std::string_view east, std::string_view south);

// Builds upperLeft ("west north") and lowerRight ("east south") and decides whether they are written.
void SetCorners(BatchJob& job);

// The rectangle the corners of a job with corners set name, when they are written and read as
// degrees of longitude and latitude with north at or above south; nullopt otherwise.
std::optional<LonLatBox> AreaOfInterest(const BatchJob& job);

}  // namespace tervanta
