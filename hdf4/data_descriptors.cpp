#include "hdf4/data_descriptors.h"

#include <algorithm>
#include <map>

#include "hdf4/byte_cursor.h"

namespace tervanta {
namespace {

constexpr std::uint8_t kSignature[] = {0x0e, 0x03, 0x13, 0x01};  // ^N^C^S^A
constexpr std::uint16_t kNullTag = 1;                            // an empty descriptor
constexpr std::uint32_t kNoElement = 0xffffffff;
constexpr std::size_t kBlockHeaderSize = 6;  // descriptor count (16 bits), next block's offset (32 bits)
constexpr std::size_t kDescriptorSize = 12;

std::uint32_t Key(std::uint16_t baseTag, std::uint16_t reference) {
    return static_cast<std::uint32_t>(baseTag) << 16 | reference;
}

std::string At(std::uint64_t offset) { return " at byte " + std::to_string(offset); }

std::string Element(const DataDescriptor& descriptor) {
    return "the element of tag " + std::to_string(descriptor.tag) + ", reference " +
           std::to_string(descriptor.reference) + At(descriptor.offset);
}

}  // namespace

ReadResult<DataDescriptors> DataDescriptors::Read(ByteSource& source) {
    const ReadResult<Bytes> signature = source.Read(0, sizeof kSignature, "the HDF4 signature");
    if (!signature || !std::equal(signature->begin(), signature->end(), std::begin(kSignature))) {
        return ReadResult<DataDescriptors>::Failure("not an HDF4 file: it does not begin with HDF4's signature");
    }
    DataDescriptors descriptors;
    std::string reason = descriptors.ReadChain(source);
    if (reason.empty()) reason = descriptors.CheckNoOverlaps();
    if (!reason.empty()) return ReadResult<DataDescriptors>::Failure(std::move(reason));
    return descriptors;
}

const DataDescriptor* DataDescriptors::Find(std::uint16_t baseTag, std::uint16_t reference) const {
    const auto found = byTagAndReference_.find(Key(baseTag, reference));
    return found == byTagAndReference_.end() ? nullptr : &descriptors_[found->second];
}

std::string DataDescriptors::ReadChain(ByteSource& source) {
    // The blocks read so far by where they start, to refuse one that overlaps another as it comes.
    std::map<std::uint64_t, std::uint64_t> blockEnds{{0, sizeof kSignature}};
    for (std::uint64_t block = sizeof kSignature; block != 0;) {
        const ReadResult<Bytes> header = source.Read(block, kBlockHeaderSize, "a data descriptor block");
        if (!header) return header.reason();
        ByteCursor headerCursor(*header);
        const std::int16_t count = headerCursor.I16();
        const std::uint32_t next = headerCursor.U32();
        if (count < 0)
            return "the data descriptor block" + At(block) + " claims " + std::to_string(count) + " descriptors";
        const std::uint64_t end = block + kBlockHeaderSize + static_cast<std::uint64_t>(count) * kDescriptorSize;
        const auto after = blockEnds.lower_bound(block);
        if (after != blockEnds.end() && after->first == block)
            return "the chain of data descriptor blocks loops back to byte " + std::to_string(block);
        if (after != blockEnds.end() && after->first < end)
            return "the data descriptor block" + At(block) + " overlaps the one" + At(after->first);
        if (after != blockEnds.begin() && std::prev(after)->second > block) {
            return std::prev(after)->first == 0
                       ? "the data descriptor block" + At(block) + " overlaps the file's signature"
                       : "the data descriptor block" + At(block) + " overlaps the one" + At(std::prev(after)->first);
        }
        const ReadResult<Bytes> descriptors =
            source.Read(block + kBlockHeaderSize, end - block - kBlockHeaderSize, "a data descriptor block");
        if (!descriptors) return descriptors.reason();
        blockEnds.emplace(block, end);
        blocks_.push_back({block, end});
        ByteCursor cursor(*descriptors);
        for (int i = 0; i < count; ++i) {
            const DataDescriptor descriptor{cursor.U16(), cursor.U16(), cursor.U32(), cursor.U32()};
            if (descriptor.tag == kNullTag || descriptor.offset == kNoElement) continue;
            byTagAndReference_.try_emplace(Key(descriptor.baseTag(), descriptor.reference), descriptors_.size());
            descriptors_.push_back(descriptor);
        }
        block = next;
    }
    return {};
}

std::string DataDescriptors::CheckNoOverlaps() const {
    struct Range {
        std::uint64_t start, end;
        const DataDescriptor* element;  // nullptr for a descriptor block
    };
    std::vector<Range> ranges;
    ranges.reserve(descriptors_.size() + blocks_.size());
    for (const Block& block : blocks_) ranges.push_back({block.start, block.end, nullptr});
    for (const DataDescriptor& descriptor : descriptors_) {
        if (descriptor.length > 0)
            ranges.push_back({descriptor.offset, std::uint64_t{descriptor.offset} + descriptor.length, &descriptor});
    }
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
    if (!ranges.empty() && ranges.front().start < sizeof kSignature)
        return Element(*ranges.front().element) + " overlaps the file's signature";
    for (std::size_t i = 1; i < ranges.size(); ++i) {
        const Range& before = ranges[i - 1];
        const Range& range = ranges[i];
        if (range.start >= before.end) continue;
        if (before.element && range.element) return Element(*before.element) + " overlaps " + Element(*range.element);
        const Range& element = before.element ? before : range;
        const Range& block = before.element ? range : before;
        return Element(*element.element) + " overlaps the data descriptor block" + At(block.start);
    }
    return {};
}

}  // namespace tervanta
