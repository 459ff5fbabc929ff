#pragma once

// HDF4's index of its elements: after the signature, a chain of data descriptor blocks, each
// descriptor naming one element by tag and reference with its offset and length. The chain and
// the elements are claims: blocks that overlap each other, or elements that overlap each other
// or a block, are refused, so that the descriptors read and the bytes parsed through them stay
// within the file's size however the file lies.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "hdf4/byte_source.h"
#include "hdf4/read_result.h"

namespace tervanta {

// An extended tag marks a special element: stored in linked blocks, chunks, compressed or in
// another file. Its descriptor points at a header saying which.
inline constexpr std::uint16_t kSpecialTagBit = 0x4000;

struct DataDescriptor {
    std::uint16_t tag = 0;
    std::uint16_t reference = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;

    std::uint16_t baseTag() const { return tag & ~kSpecialTagBit; }
    bool special() const { return (tag & kSpecialTagBit) != 0; }
};

class DataDescriptors {
public:
    static ReadResult<DataDescriptors> Read(ByteSource& source);

    // Every element's descriptor, in the file's order (empty descriptors left out).
    const std::vector<DataDescriptor>& all() const { return descriptors_; }
    // The element of that tag (plain or special) and reference; nullptr when the file has none.
    const DataDescriptor* Find(std::uint16_t baseTag, std::uint16_t reference) const;

private:
    std::string ReadChain(ByteSource& source);
    std::string CheckNoOverlaps() const;

    struct Block {
        std::uint64_t start = 0;
        std::uint64_t end = 0;
    };
    std::vector<Block> blocks_;
    std::vector<DataDescriptor> descriptors_;
    std::unordered_map<std::uint32_t, std::size_t> byTagAndReference_;  // the first of each
};

}  // namespace tervanta
