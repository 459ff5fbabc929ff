#include "hdf4/stored_element.h"

#include <algorithm>
#include <unordered_set>

#include "hdf4/byte_cursor.h"

namespace tervanta {
namespace {

constexpr std::uint16_t kLinkedBlockTag = 20;
constexpr std::uint16_t kCompressedTag = 40;
constexpr std::size_t kLinkedHeaderSize = 2 + 4 + 4 + 4 + 2;          // code, length, block length, blocks, table
constexpr std::size_t kCompressedHeaderSize = 2 + 2 + 4 + 2 + 2 + 2;  // code, version, length, data, model, coder

std::string Of(const DataDescriptor& descriptor) {
    return "the special element of tag " + std::to_string(descriptor.baseTag()) + ", reference " +
           std::to_string(descriptor.reference);
}

StoredElement Plain(const DataDescriptor& descriptor) {
    return {{{descriptor.offset, descriptor.length, 0}}, descriptor.length, kNoCoder, descriptor.length};
}

// The blocks of a linked element: block tables, each listing `blocks` references of blocks and
// the reference of the next table, until the element's length is reached.
ReadResult<StoredElement> FollowLinkedBlocks(ByteSource& source, const DataDescriptors& descriptors,
                                             const DataDescriptor& descriptor, ByteCursor& header) {
    const auto failure = [&](const std::string& what) {
        return ReadResult<StoredElement>::Failure(Of(descriptor) + ' ' + what);
    };
    const std::uint32_t length = header.U32();
    header.U32();  // the length of the blocks after the first: each block's own descriptor says
    const std::uint32_t blocksATable = header.U32();
    std::uint16_t table = header.U16();
    StoredElement element;
    element.length = length;
    std::unordered_set<std::uint16_t> tablesRead;
    std::unordered_set<std::uint16_t> blocksRead;
    while (element.storedLength < length) {
        if (table == 0)
            return failure("ends its linked blocks after " + std::to_string(element.storedLength) + " of its " +
                           std::to_string(length) + " bytes");
        if (!tablesRead.insert(table).second)
            return failure("lists its block table " + std::to_string(table) + " twice");
        const DataDescriptor* tableElement = descriptors.Find(kLinkedBlockTag, table);
        if (!tableElement || tableElement->special()) return failure("has no block table " + std::to_string(table));
        if (tableElement->length < 2 + std::uint64_t{blocksATable} * 2)
            return failure("has a block table of " + std::to_string(tableElement->length) + " bytes for " +
                           std::to_string(blocksATable) + " blocks");
        const ReadResult<Bytes> bytes = source.Read(tableElement->offset, tableElement->length, "a block table");
        if (!bytes) return ReadResult<StoredElement>::Failure(bytes.reason());
        ByteCursor cursor(*bytes);
        table = cursor.U16();
        for (std::uint32_t i = 0; i < blocksATable && element.storedLength < length; ++i) {
            const std::uint16_t reference = cursor.U16();
            if (reference == 0) {
                table = 0;
                break;
            }
            const DataDescriptor* block = descriptors.Find(kLinkedBlockTag, reference);
            if (!block || block->special() || !blocksRead.insert(reference).second)
                return failure("lists a missing or repeated block " + std::to_string(reference));
            const std::uint64_t used = std::min<std::uint64_t>(block->length, length - element.storedLength);
            element.extents.push_back({block->offset, used, element.storedLength});
            element.storedLength += used;
        }
    }
    return element;
}

}  // namespace

std::string CoderName(std::uint16_t coder) {
    switch (coder) {
        case kNoCoder:
            return "no compression";
        case 1:
            return "RLE";
        case 2:
            return "N-bit";
        case 3:
            return "Skipping Huffman";
        case kDeflateCoder:
            return "deflate";
        case 5:
            return "SZIP";
        case 7:
            return "JPEG";
        case 12:
            return "IMCOMP";
        default:
            return "compression method " + std::to_string(coder);
    }
}

ReadResult<std::uint16_t> ReadSpecialCode(ByteSource& source, const DataDescriptor& descriptor) {
    const ReadResult<Bytes> bytes =
        source.Read(descriptor.offset, std::min<std::uint32_t>(descriptor.length, 2), "a special element's header");
    if (!bytes) return ReadResult<std::uint16_t>::Failure(bytes.reason());
    ByteCursor cursor(*bytes);
    const std::uint16_t code = cursor.U16();
    if (cursor.cutShort()) return ReadResult<std::uint16_t>::Failure(Of(descriptor) + " has no header");
    return code;
}

ReadResult<StoredElement> LocateElement(ByteSource& source, const DataDescriptors& descriptors,
                                        const DataDescriptor& descriptor) {
    if (!descriptor.special()) return Plain(descriptor);
    const auto failure = [&](const std::string& what) {
        return ReadResult<StoredElement>::Failure(Of(descriptor) + ' ' + what);
    };
    const ReadResult<Bytes> bytes =
        source.Read(descriptor.offset, std::min<std::uint32_t>(descriptor.length, 64), "a special element's header");
    if (!bytes) return ReadResult<StoredElement>::Failure(bytes.reason());
    ByteCursor header(*bytes);
    const std::uint16_t code = header.U16();
    if (code == static_cast<std::uint16_t>(SpecialCode::Linked)) {
        if (bytes->size() < kLinkedHeaderSize) return failure("has a linked-block header cut short");
        return FollowLinkedBlocks(source, descriptors, descriptor, header);
    }
    if (code == static_cast<std::uint16_t>(SpecialCode::External))
        return failure("keeps its data in another file, which this reader does not follow");
    if (code != static_cast<std::uint16_t>(SpecialCode::Compressed))
        return failure("is of special kind " + std::to_string(code) + ", which this reader does not know");
    if (bytes->size() < kCompressedHeaderSize) return failure("has a compression header cut short");
    header.U16();  // version
    const std::uint32_t length = header.U32();
    const std::uint16_t data = header.U16();
    header.U16();  // the model: HDF writes only its standard one
    const std::uint16_t coder = header.U16();
    const DataDescriptor* coded = descriptors.Find(kCompressedTag, data);
    if (!coded) return failure("has no compressed data of reference " + std::to_string(data));
    // The coded bytes are plain or in linked blocks, never compressed or chunked again.
    ReadResult<StoredElement> stored = Plain(*coded);
    if (coded->special()) {
        const ReadResult<std::uint16_t> codedCode = ReadSpecialCode(source, *coded);
        if (!codedCode) return ReadResult<StoredElement>::Failure(codedCode.reason());
        if (*codedCode != static_cast<std::uint16_t>(SpecialCode::Linked))
            return failure("keeps its compressed data in a special element other than linked blocks");
        stored = LocateElement(source, descriptors, *coded);
    }
    if (!stored) return stored;
    StoredElement element = *std::move(stored);
    element.coder = coder;
    element.length = length;
    if (coder == kDeflateCoder && length > element.storedLength * kMostDeflateExpansion + kMostDeflateExpansion) {
        return failure("claims " + std::to_string(length) + " bytes from " + std::to_string(element.storedLength) +
                       " compressed bytes, more than deflate can give");
    }
    return element;
}

std::string ReadStored(ByteSource& source, const StoredElement& element, std::uint64_t offset,
                       std::span<std::uint8_t> out) {
    // The extent holding offset, found by halving: an element may lie in a great many blocks.
    auto extent = std::upper_bound(element.extents.begin(), element.extents.end(), offset,
                                   [](std::uint64_t at, const Extent& e) { return at < e.start; });
    if (extent != element.extents.begin()) --extent;
    std::size_t done = 0;
    for (; extent != element.extents.end() && done < out.size(); ++extent) {
        if (extent->length == 0) continue;
        const std::uint64_t at = offset + done;
        if (at < extent->start || at >= extent->start + extent->length) break;
        const std::uint64_t within = at - extent->start;
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(extent->length - within, out.size() - done));
        if (std::string reason = source.ReadInto(extent->offset + within, out.subspan(done, take), "an element's data");
            !reason.empty())
            return reason;
        done += take;
    }
    if (done < out.size())
        return "an element of " + std::to_string(element.storedLength) + " bytes has none at byte " +
               std::to_string(offset + done) + " of it";
    return {};
}

ReadResult<std::vector<std::uint8_t>> ReadStoredWhole(ByteSource& source, const StoredElement& element,
                                                      std::uint64_t length) {
    if (element.coder != kNoCoder)
        return ReadResult<std::vector<std::uint8_t>>::Failure("an element that should not be compressed is, with " +
                                                              CoderName(element.coder));
    if (length > element.storedLength)
        return ReadResult<std::vector<std::uint8_t>>::Failure("an element of " + std::to_string(element.storedLength) +
                                                              " bytes is read for " + std::to_string(length));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    if (std::string reason = ReadStored(source, element, 0, bytes); !reason.empty())
        return ReadResult<std::vector<std::uint8_t>>::Failure(std::move(reason));
    return bytes;
}

}  // namespace tervanta
