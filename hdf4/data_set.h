#pragma once

// What the SD interface stores of a data set: its number type, dimensions and attributes, and
// where its values are (contiguous, in linked blocks, compressed, or in chunks).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hdf4/data_descriptors.h"
#include "hdf4/number_type.h"
#include "hdf4/stored_element.h"

namespace tervanta {

struct Attribute {
    std::string name;
    NumberType type = NumberType::UInt8;
    std::uint32_t count = 0;           // values
    std::vector<std::uint8_t> values;  // count * SizeOf(type) bytes, in this machine's byte order
    std::optional<double> Number(std::size_t index = 0) const;  // nullopt past count or for text
    std::string Text() const;                                   // the characters of a Char8/UChar8 attribute
};

// The chunks of a chunked data set: each chunk the same size, stored whole (padded at the far
// edges), plain or compressed, or absent and then all fill.
struct ChunkLayout {
    std::vector<std::uint32_t> chunkLengths;  // along each dimension
    std::vector<std::uint8_t> fill;           // one value, as stored
    struct Chunk {
        std::uint64_t index = 0;  // in the grid of chunks, the last dimension fastest
        DataDescriptor element;
    };
    std::vector<Chunk> chunks;  // by index
};

// Where a data set's values are. Read by Hdf4File::ReadSlab.
struct DataStorage {
    enum class Form { Unwritten, Element, Chunks } form = Form::Unwritten;
    StoredElement element;  // Form::Element: contiguous, linked blocks or compressed
    ChunkLayout chunks;     // Form::Chunks
    bool littleEndian = false;

    // A compressed element is one stream: any part of it is decoded from the stream's start.
    bool DecodedFromStart() const { return form == Form::Element && element.coder != kNoCoder; }
};

struct DataSetInfo {
    std::string name;
    NumberType type = NumberType::UInt8;
    std::vector<std::uint32_t> dimensions;  // slowest first: {bands, rows, columns} or {rows, columns}
    std::vector<Attribute> attributes;
    const Attribute* FindAttribute(std::string_view attributeName) const;
    std::uint64_t ElementCount() const;
    DataStorage storage;
};

// A reason about the data set: "the data set NAME is ..." or "the data set NAME: ...".
std::string DataSetReason(std::string_view name, const std::string& reason);

}  // namespace tervanta
