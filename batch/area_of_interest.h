#pragma once

#include <string_view>

namespace tervanta {

struct BatchJob;

// Whether the four corner texts, as typed, name a subset rectangle: a corner of "0 0" names none,
// and neither do four blank texts.
bool NamesSubset(std::string_view west, std::string_view north, std::string_view east, std::string_view south);

// Builds upperLeft ("west north") and lowerRight ("east south") and decides whether they are written.
void SetCorners(BatchJob& job);

}  // namespace tervanta
