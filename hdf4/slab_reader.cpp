#include "hdf4/slab_reader.h"

#include <algorithm>
#include <cstring>

#include "hdf4/chunk_layout.h"
#include "hdf4/stored_element.h"

namespace tervanta {
namespace {

std::string CannotDecode(const StoredElement& element) {
    return "is compressed with " + CoderName(element.coder) + ", which this reader cannot read";
}

// Copies one value's bytes over every value of out.
void FillWith(std::span<std::uint8_t> out, std::span<const std::uint8_t> value) {
    if (value.empty()) return;
    for (std::size_t at = 0; at + value.size() <= out.size(); at += value.size())
        std::memcpy(out.data() + at, value.data(), value.size());
}

// The data set's own fill value, in this machine's order, for values never written; zero without one.
std::vector<std::uint8_t> FillValueOf(const DataSetInfo& set) {
    const Attribute* fill = set.FindAttribute("_FillValue");
    if (fill && fill->type == set.type && fill->values.size() >= SizeOf(set.type))
        return {fill->values.begin(), fill->values.begin() + static_cast<std::ptrdiff_t>(SizeOf(set.type))};
    return std::vector<std::uint8_t>(SizeOf(set.type), 0);
}

}  // namespace

std::string DecodeElement(ByteSource& source, const StoredElement& element, std::span<std::uint8_t> out) {
    if (element.coder == kNoCoder) return ReadStored(source, element, 0, out);
    if (element.coder != kDeflateCoder) return CannotDecode(element);
    InflateStream stream(source, element);
    return stream.Read(0, out);
}

std::string SlabReader::Read(ByteSource& source, const DataDescriptors& descriptors, const DataSetInfo& set,
                             std::uint32_t first, std::uint32_t count, std::span<std::uint8_t> out) {
    const auto failure = [&](const std::string& what) { return DataSetReason(set.name, what); };
    const std::uint64_t rowBytes = set.dimensions.empty() || set.dimensions[0] == 0
                                       ? 0
                                       : set.ElementCount() / set.dimensions[0] * SizeOf(set.type);
    if (set.dimensions.empty() || first > set.dimensions[0] || count > set.dimensions[0] - first)
        return failure("has no entries " + std::to_string(first) + " to " +
                       std::to_string(std::uint64_t{first} + count) + " of its first dimension");
    if (out.size() != count * rowBytes)
        return failure("gives " + std::to_string(count * rowBytes) + " bytes for " + std::to_string(count) +
                       " entries, not " + std::to_string(out.size()));
    std::string reason;
    switch (set.storage.form) {
        case DataStorage::Form::Unwritten:
            FillWith(out, FillValueOf(set));
            return {};
        case DataStorage::Form::Element:
            reason = ReadElement(source, set, first * rowBytes, out);
            break;
        case DataStorage::Form::Chunks:
            reason = ReadChunks(source, descriptors, set, first, count, out);
            break;
    }
    if (!reason.empty()) return failure(reason);
    ToNativeOrder(out, SizeOf(set.type), set.storage.littleEndian);
    return {};
}

std::string SlabReader::ReadElement(ByteSource& source, const DataSetInfo& set, std::uint64_t offset,
                                    std::span<std::uint8_t> out) {
    const StoredElement& element = set.storage.element;
    if (element.coder == kNoCoder) return ReadStored(source, element, offset, out);
    if (element.coder != kDeflateCoder) return CannotDecode(element);
    const std::uint64_t start = element.extents.empty() ? 0 : element.extents.front().offset;
    if (!stream_ || streamOf_ != &source || streamStart_ != start || stream_->position() > offset) {
        stream_ = std::make_unique<InflateStream>(source, element);
        streamOf_ = &source;
        streamStart_ = start;
    }
    std::string reason = stream_->Read(offset, out);
    if (!reason.empty()) stream_.reset();
    return reason;
}

std::string SlabReader::ReadChunks(ByteSource& source, const DataDescriptors& descriptors, const DataSetInfo& set,
                                   std::uint32_t first, std::uint32_t count, std::span<std::uint8_t> out) {
    const ChunkLayout& layout = set.storage.chunks;
    const std::vector<std::uint32_t>& dims = set.dimensions;
    const std::size_t rank = dims.size();
    const std::size_t size = SizeOf(set.type);
    const std::vector<std::uint64_t> along = ChunksAlong(layout, dims);
    // Strides, in values, of the chunk and of out (whose first dimension holds count entries).
    std::vector<std::uint64_t> chunkStride(rank, 1), outStride(rank, 1);
    for (std::size_t i = rank - 1; i > 0; --i) {
        chunkStride[i - 1] = chunkStride[i] * layout.chunkLengths[i];
        outStride[i - 1] = outStride[i] * dims[i];
    }
    const std::uint64_t chunkBytes = chunkStride[0] * layout.chunkLengths[0] * size;
    bool wholeRows = true;  // a chunk spans every other dimension whole: it lies in out as it is stored
    for (std::size_t i = 1; i < rank; ++i) wholeRows = wholeRows && layout.chunkLengths[i] == dims[i];
    if (out.empty()) return {};

    std::vector<std::uint8_t> scratch;
    std::vector<std::uint64_t> grid(rank, 0);  // the chunk's place in the grid of chunks
    grid[0] = first / layout.chunkLengths[0];
    const std::uint64_t lastInFirst = (std::uint64_t{first} + count - 1) / layout.chunkLengths[0];
    while (true) {
        std::uint64_t index = 0;
        for (std::size_t i = 0; i < rank; ++i) index = index * along[i] + grid[i];
        const auto found = std::lower_bound(layout.chunks.begin(), layout.chunks.end(), index,
                                            [](const ChunkLayout::Chunk& c, std::uint64_t i) { return c.index < i; });
        const bool stored = found != layout.chunks.end() && found->index == index;
        // The part of the chunk within the slab, along each dimension.
        std::vector<std::uint64_t> origin(rank), from(rank), to(rank);
        for (std::size_t i = 0; i < rank; ++i) {
            origin[i] = grid[i] * layout.chunkLengths[i];
            const std::uint64_t low = i == 0 ? first : 0;
            const std::uint64_t high = i == 0 ? std::uint64_t{first} + count : dims[i];
            from[i] = std::max(origin[i], low);
            to[i] = std::min(origin[i] + layout.chunkLengths[i], high);
        }
        const bool inPlace = wholeRows && from[0] == origin[0] && to[0] == origin[0] + layout.chunkLengths[0];
        std::span<std::uint8_t> decoded;
        if (stored) {
            ReadResult<StoredElement> element = LocateElement(source, descriptors, found->element);
            if (!element) return element.reason();
            if (element->length < chunkBytes)
                return "has a chunk of " + std::to_string(element->length) + " bytes, not " +
                       std::to_string(chunkBytes);
            if (inPlace) {
                decoded = out.subspan(static_cast<std::size_t>((origin[0] - first) * outStride[0] * size),
                                      static_cast<std::size_t>(chunkBytes));
            } else {
                scratch.resize(static_cast<std::size_t>(chunkBytes));
                decoded = scratch;
            }
            if (std::string reason = DecodeElement(source, *element, decoded); !reason.empty()) return reason;
        }
        if (!inPlace || !stored) {
            // Copy (or fill) the chunk's part row by row along the last dimension.
            std::vector<std::uint64_t> at(from.begin(), from.end());
            const std::size_t run = static_cast<std::size_t>((to[rank - 1] - from[rank - 1]) * size);
            while (true) {
                std::uint64_t inChunk = 0, inOut = 0;
                for (std::size_t i = 0; i < rank; ++i) {
                    inChunk += (at[i] - origin[i]) * chunkStride[i];
                    inOut += (at[i] - (i == 0 ? first : 0)) * outStride[i];
                }
                const std::span<std::uint8_t> place = out.subspan(static_cast<std::size_t>(inOut * size), run);
                if (stored) {
                    std::memcpy(place.data(), decoded.data() + inChunk * size, run);
                } else {
                    FillWith(place, layout.fill);
                }
                std::size_t i = rank - 1;
                while (i > 0 && ++at[i - 1] == to[i - 1]) {
                    at[i - 1] = from[i - 1];
                    --i;
                }
                if (i == 0) break;
            }
        }
        // The next chunk: the last dimension fastest, the first within the slab's range.
        std::size_t i = rank;
        while (i > 0 && ++grid[i - 1] == (i == 1 ? lastInFirst + 1 : along[i - 1])) {
            grid[i - 1] = 0;
            --i;
        }
        if (i == 0) break;
    }
    return {};
}

}  // namespace tervanta
