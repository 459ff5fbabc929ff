#pragma once

// A vgroup (tag 1965): the tags and references of the elements it holds, its name and its class.
// The SD interface keeps each data set in a vgroup of class "Var0.0" named after it.

#include <cstdint>
#include <string>
#include <vector>

#include "hdf4/byte_source.h"
#include "hdf4/read_result.h"

namespace tervanta {

inline constexpr std::uint16_t kVgroupTag = 1965;

struct VgroupEntry {
    std::uint16_t tag = 0;
    std::uint16_t reference = 0;
};

struct Vgroup {
    std::vector<VgroupEntry> entries;
    std::string name;
    std::string vgroupClass;
};

// The vgroup stored in bytes, read at the given byte of the file (for the reason).
ReadResult<Vgroup> ParseVgroup(Bytes bytes, std::uint64_t at);

}  // namespace tervanta
