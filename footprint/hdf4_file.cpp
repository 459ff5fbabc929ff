#include "footprint/hdf4_file.h"

#include <algorithm>
#include <unordered_set>

#include "footprint/byte_cursor.h"

namespace tervanta {
namespace {

constexpr std::uint8_t kSignature[] = {0x0e, 0x03, 0x13, 0x01};  // ^N^C^S^A
constexpr std::uint16_t kNullTag = 1;                            // an empty descriptor
constexpr std::uint16_t kVdataDescriptionTag = 1962;
constexpr std::uint16_t kVdataValuesTag = 1963;
// An extended tag marks an element stored in linked blocks, in another file or compressed.
constexpr std::uint16_t kExtendedTagBit = 0x4000;
constexpr std::uint32_t kNoElement = 0xffffffff;
constexpr std::size_t kBlockHeaderSize = 6;  // descriptor count (16 bits), next block's offset (32 bits)
constexpr std::size_t kDescriptorSize = 12;
constexpr std::string_view kAttributeClass = "Attr0.0";
// Number types of one byte a character: DFNT_UCHAR8 and DFNT_CHAR8, without the byte order bits.
constexpr std::uint16_t kNumberTypeMask = 0x0fff;
constexpr std::uint16_t kUnsignedCharacters = 3;
constexpr std::uint16_t kCharacters = 4;

// The parts of a vdata description the attribute's values are found with.
struct VdataDescription {
    std::int32_t records = 0;
    std::uint16_t recordSize = 0;
    std::int16_t fields = 0;
    std::uint16_t numberType = 0;   // of the first field
    std::uint16_t fieldOffset = 0;  // of the first field in a record
    std::uint16_t order = 0;        // values of the first field in a record
    std::string_view name;
    std::string_view vdataClass;
};

VdataDescription ParseDescription(ByteCursor& cursor) {
    VdataDescription description;
    cursor.I16();  // interlace: a single field reads the same either way
    description.records = cursor.I32();
    description.recordSize = cursor.U16();
    description.fields = cursor.I16();
    const int fields = std::max<int>(description.fields, 0);
    for (int i = 0; i < fields; ++i) {
        const std::uint16_t numberType = cursor.U16();
        if (i == 0) description.numberType = numberType;
    }
    for (int i = 0; i < fields; ++i) cursor.U16();  // field sizes
    for (int i = 0; i < fields; ++i) {
        const std::uint16_t offset = cursor.U16();
        if (i == 0) description.fieldOffset = offset;
    }
    for (int i = 0; i < fields; ++i) {
        const std::uint16_t order = cursor.U16();
        if (i == 0) description.order = order;
    }
    for (int i = 0; i < fields; ++i) cursor.CountedText();  // field names
    description.name = cursor.CountedText();
    description.vdataClass = cursor.CountedText();
    return description;
}

std::string At(std::uint32_t offset) { return " at byte " + std::to_string(offset); }

}  // namespace

ReadResult<Hdf4File> Hdf4File::Open(ByteSource& source) {
    const ReadResult<Bytes> signature = source.Read(0, sizeof kSignature, "the HDF4 signature");
    if (!signature || !std::equal(signature->begin(), signature->end(), std::begin(kSignature))) {
        return ReadResult<Hdf4File>::Failure("not an HDF4 file: it does not begin with HDF4's signature");
    }
    Hdf4File file(source);
    if (std::string reason = file.ReadDescriptorBlocks(); !reason.empty()) {
        return ReadResult<Hdf4File>::Failure(std::move(reason));
    }
    return file;
}

std::string Hdf4File::ReadDescriptorBlocks() {
    std::unordered_set<std::uint32_t> blocksRead;
    for (std::uint32_t block = sizeof kSignature; block != 0;) {
        if (!blocksRead.insert(block).second)
            return "the chain of data descriptor blocks loops back to byte " + std::to_string(block);
        const ReadResult<Bytes> header = source_->Read(block, kBlockHeaderSize, "a data descriptor block");
        if (!header) return header.reason();
        ByteCursor headerCursor(*header);
        const std::int16_t count = headerCursor.I16();
        const std::uint32_t next = headerCursor.U32();
        if (count < 0)
            return "the data descriptor block" + At(block) + " claims " + std::to_string(count) + " descriptors";
        const ReadResult<Bytes> descriptors = source_->Read(
            block + kBlockHeaderSize, static_cast<std::uint64_t>(count) * kDescriptorSize, "a data descriptor block");
        if (!descriptors) return descriptors.reason();
        ByteCursor cursor(*descriptors);
        for (int i = 0; i < count; ++i) {
            DataDescriptor descriptor{cursor.U16(), cursor.U16(), cursor.U32(), cursor.U32()};
            if (descriptor.tag == kNullTag || descriptor.offset == kNoElement) continue;
            if (descriptor.tag == kVdataDescriptionTag) {
                vdataDescriptions_.push_back(descriptor);
            } else if ((descriptor.tag & ~kExtendedTagBit) == kVdataValuesTag) {
                vdataValuesByReference_.try_emplace(descriptor.reference, descriptor);
            }
        }
        block = next;
    }
    return {};
}

ReadResult<std::string> Hdf4File::GlobalAttributeText(std::string_view name) {
    const auto failure = [&](const std::string& reason) {
        return ReadResult<std::string>::Failure("the attribute " + std::string(name) + ' ' + reason);
    };
    for (const DataDescriptor& descriptor : vdataDescriptions_) {
        const ReadResult<Bytes> bytes = source_->Read(descriptor.offset, descriptor.length, "a vdata description");
        if (!bytes) return ReadResult<std::string>::Failure(bytes.reason());
        ByteCursor cursor(*bytes);
        const VdataDescription description = ParseDescription(cursor);
        if (cursor.cutShort()) {
            return ReadResult<std::string>::Failure("the vdata description" + At(descriptor.offset) +
                                                    " ends before its class name");
        }
        if (description.name != name || description.vdataClass != kAttributeClass) continue;

        const std::uint16_t numberType = description.numberType & kNumberTypeMask;
        if (description.fields != 1 || (numberType != kCharacters && numberType != kUnsignedCharacters)) {
            return failure("holds no text: its vdata has " + std::to_string(description.fields) +
                           " fields, the first of number type " + std::to_string(description.numberType));
        }
        if (description.records < 0 || description.fieldOffset + description.order > description.recordSize) {
            return failure("has a vdata description" + At(descriptor.offset) + " of " +
                           std::to_string(description.records) + " records of " +
                           std::to_string(description.recordSize) + " bytes for " + std::to_string(description.order) +
                           " characters");
        }
        const auto values = vdataValuesByReference_.find(descriptor.reference);
        if (values == vdataValuesByReference_.end()) {
            return failure("has no values: the file holds no vdata of reference " +
                           std::to_string(descriptor.reference));
        }
        if (values->second.tag != kVdataValuesTag) {
            return failure("keeps its values in linked blocks or another file, which this reader does not follow");
        }
        const std::uint64_t size = static_cast<std::uint64_t>(description.records) * description.recordSize;
        if (size > values->second.length) {
            return failure("needs " + std::to_string(size) + " bytes, but its values" + At(values->second.offset) +
                           " take " + std::to_string(values->second.length));
        }
        const ReadResult<Bytes> stored = source_->Read(values->second.offset, size, "the attribute's values");
        if (!stored) return ReadResult<std::string>::Failure(stored.reason());
        std::string text;
        text.reserve(static_cast<std::size_t>(description.records) * description.order);
        for (std::int32_t record = 0; record < description.records; ++record) {
            const auto start = stored->begin() + static_cast<std::ptrdiff_t>(record) * description.recordSize +
                               description.fieldOffset;
            text.append(start, start + description.order);
        }
        return text;
    }
    return failure("is not in the file");
}

}  // namespace tervanta
