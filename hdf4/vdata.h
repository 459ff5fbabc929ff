#pragma once

// A vdata's description (tag 1962), as HDF's format documentation lays it out: the records' count and
// size, then each field's number type, size, offset in a record, order (values a record) and name,
// then the vdata's name and class. Its values (tag 1963, the same reference) are the records.

#include <cstdint>
#include <string>
#include <vector>

#include "hdf4/byte_source.h"
#include "hdf4/read_result.h"

namespace tervanta {

inline constexpr std::uint16_t kVdataDescriptionTag = 1962;
inline constexpr std::uint16_t kVdataValuesTag = 1963;

struct VdataField {
    std::uint16_t numberType = 0;
    std::uint16_t size = 0;    // bytes in a record
    std::uint16_t offset = 0;  // in a record
    std::uint16_t order = 0;   // values in a record
    std::string name;
};

struct VdataDescription {
    std::int32_t records = 0;
    std::uint16_t recordSize = 0;
    std::vector<VdataField> fields;
    std::string name;
    std::string vdataClass;

    // The field of that name; nullptr when the vdata has none.
    const VdataField* FindField(std::string_view fieldName) const;
};

// The description stored in bytes, read at the given byte of the file (for the reason).
ReadResult<VdataDescription> ParseVdataDescription(Bytes bytes, std::uint64_t at);

}  // namespace tervanta
