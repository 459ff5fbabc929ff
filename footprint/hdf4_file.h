#pragma once

// HDF4's file structure as HDF's published format documentation describes it: a signature,
// then a chain of data descriptor blocks, each descriptor naming one element of the file by tag
// and reference with its offset and length. The SD interface stores a global attribute as a
// vdata of class "Attr0.0" named after the attribute: its description (tag 1962) and its values
// (tag 1963, of the same reference).

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "footprint/byte_source.h"
#include "footprint/read_result.h"

namespace tervanta {

class Hdf4File {
public:
    // Reads the data descriptors, and nothing else yet.
    static ReadResult<Hdf4File> Open(ByteSource& source);

    // The global attribute's characters, as the HDF4 library returns them (trailing NULs
    // included); the reason when the file has no such attribute of characters.
    ReadResult<std::string> GlobalAttributeText(std::string_view name);

private:
    struct DataDescriptor {
        std::uint16_t tag = 0;
        std::uint16_t reference = 0;
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };

    explicit Hdf4File(ByteSource& source) : source_(&source) {}
    std::string ReadDescriptorBlocks();

    ByteSource* source_;
    std::vector<DataDescriptor> vdataDescriptions_;                             // in the file's order
    std::unordered_map<std::uint16_t, DataDescriptor> vdataValuesByReference_;  // plain or extended
};

}  // namespace tervanta
