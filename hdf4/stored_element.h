#pragma once

// Where an element's bytes lie. A plain element is one run of the file; a special element's
// descriptor points at a header instead: linked blocks (the element in pieces listed by block
// tables), or compressed (its coded bytes in an element of tag 40, itself plain or linked).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hdf4/byte_source.h"
#include "hdf4/data_descriptors.h"
#include "hdf4/read_result.h"

namespace tervanta {

// HDF's compression methods (COMP_CODE_*) this reader names.
inline constexpr std::uint16_t kNoCoder = 0;
inline constexpr std::uint16_t kDeflateCoder = 4;
std::string CoderName(std::uint16_t coder);  // "RLE", "Skipping Huffman", ...
// Deflate gives at most about 1032 bytes from one stored byte: a claim beyond that is a lie, and
// no more memory than that is ever taken for an element's decoded bytes.
inline constexpr std::uint64_t kMostDeflateExpansion = 1032;

// What a special element's header begins with.
enum class SpecialCode : std::uint16_t { Linked = 1, External = 2, Compressed = 3, Chunked = 5 };

struct Extent {
    std::uint64_t offset = 0;  // in the file
    std::uint64_t length = 0;
    std::uint64_t start = 0;  // in the element
};

struct StoredElement {
    std::vector<Extent> extents;  // the stored bytes, in order
    std::uint64_t storedLength = 0;
    std::uint16_t coder = kNoCoder;
    std::uint64_t length = 0;  // the bytes once decoded; storedLength when not compressed
};

// The code a special element's header begins with.
ReadResult<std::uint16_t> ReadSpecialCode(ByteSource& source, const DataDescriptor& descriptor);

// The element's bytes, following linked blocks and compression. A compressed element whose
// length is beyond what deflate can give from its stored bytes is refused.
ReadResult<StoredElement> LocateElement(ByteSource& source, const DataDescriptors& descriptors,
                                        const DataDescriptor& descriptor);

// Bytes [offset, offset + out.size()) of an element stored without compression.
std::string ReadStored(ByteSource& source, const StoredElement& element, std::uint64_t offset,
                       std::span<std::uint8_t> out);

// The first length bytes of an element stored without compression.
ReadResult<std::vector<std::uint8_t>> ReadStoredWhole(ByteSource& source, const StoredElement& element,
                                                      std::uint64_t length);

}  // namespace tervanta
