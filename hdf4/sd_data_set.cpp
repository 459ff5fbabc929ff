#include "hdf4/sd_data_set.h"

#include <unordered_set>

#include "hdf4/attribute.h"
#include "hdf4/byte_cursor.h"
#include "hdf4/chunk_layout.h"
#include "hdf4/vdata.h"

namespace tervanta {
namespace {

constexpr std::uint16_t kNumberTypeTag = 106;
constexpr std::uint16_t kDimensionRecordTag = 701;
constexpr std::uint16_t kScientificDataTag = 702;
constexpr std::uint16_t kNumericDataGroupTag = 720;
constexpr std::size_t kMostDimensions = 32;
// The number type's class byte that says little-endian (DFNTI_IBO, DFNTF_PC).
constexpr std::uint8_t kLittleEndianClass = 4;

const DataDescriptor* Member(const DataDescriptors& descriptors, const Vgroup& vgroup, std::uint16_t tag) {
    for (const VgroupEntry& entry : vgroup.entries) {
        if (entry.tag == tag) return descriptors.Find(tag, entry.reference);
    }
    return nullptr;
}

struct DimensionRecord {
    std::vector<std::uint32_t> dimensions;
    std::uint16_t numberTypeReference = 0;
};

ReadResult<DimensionRecord> ReadDimensionRecord(ByteSource& source, const DataDescriptor& element) {
    const ReadResult<Bytes> bytes = source.Read(element.offset, element.length, "a dimension record");
    if (!bytes) return ReadResult<DimensionRecord>::Failure(bytes.reason());
    ByteCursor cursor(*bytes);
    const std::int16_t rank = cursor.I16();
    if (rank < 1 || static_cast<std::size_t>(rank) > kMostDimensions)
        return ReadResult<DimensionRecord>::Failure("has " + std::to_string(rank) + " dimensions");
    DimensionRecord record;
    for (int i = 0; i < rank; ++i) {
        const std::int32_t length = cursor.I32();
        if (length < 0) return ReadResult<DimensionRecord>::Failure("has a dimension of " + std::to_string(length));
        record.dimensions.push_back(static_cast<std::uint32_t>(length));
    }
    const std::uint16_t tag = cursor.U16();
    record.numberTypeReference = cursor.U16();
    if (cursor.cutShort() || tag != kNumberTypeTag)
        return ReadResult<DimensionRecord>::Failure("has a dimension record cut short");
    return record;
}

struct StoredType {
    NumberType type;
    bool littleEndian;
};

ReadResult<StoredType> ReadNumberType(ByteSource& source, const DataDescriptors& descriptors, std::uint16_t reference) {
    const DataDescriptor* element = descriptors.Find(kNumberTypeTag, reference);
    if (!element)
        return ReadResult<StoredType>::Failure("has no number type of reference " + std::to_string(reference));
    const ReadResult<Bytes> bytes = source.Read(element->offset, element->length, "a number type");
    if (!bytes) return ReadResult<StoredType>::Failure(bytes.reason());
    if (bytes->size() < 4) return ReadResult<StoredType>::Failure("has a number type cut short");
    const std::optional<NumberType> type = NumberTypeOf((*bytes)[1]);
    if (!type)
        return ReadResult<StoredType>::Failure("has the number type " + std::to_string((*bytes)[1]) +
                                               ", which this reader does not know");
    return StoredType{*type, (*bytes)[3] == kLittleEndianClass};
}

ReadResult<std::vector<Attribute>> ReadAttributes(ByteSource& source, const DataDescriptors& descriptors,
                                                  const Vgroup& vgroup) {
    std::vector<Attribute> attributes;
    // A vdata the vgroup lists again is read once: a file cannot make one attribute many.
    std::unordered_set<std::uint16_t> read;
    for (const VgroupEntry& entry : vgroup.entries) {
        if (entry.tag != kVdataDescriptionTag || !read.insert(entry.reference).second) continue;
        const DataDescriptor* element = descriptors.Find(kVdataDescriptionTag, entry.reference);
        if (!element) continue;
        const ReadResult<Bytes> bytes = source.Read(element->offset, element->length, "a vdata description");
        if (!bytes) return ReadResult<std::vector<Attribute>>::Failure(bytes.reason());
        const ReadResult<VdataDescription> description = ParseVdataDescription(*bytes, element->offset);
        if (!description) return ReadResult<std::vector<Attribute>>::Failure(description.reason());
        // An attribute of a number type this reader does not know leaves the data set readable.
        if (description->vdataClass != kAttributeClass || description->fields.size() != 1 ||
            !NumberTypeOf(description->fields[0].numberType))
            continue;
        ReadResult<Attribute> attribute = ReadAttribute(source, descriptors, *element, *description);
        if (!attribute) return ReadResult<std::vector<Attribute>>::Failure(attribute.reason());
        attributes.push_back(*std::move(attribute));
    }
    return attributes;
}

// The data set's bytes, or nullopt when their count does not fit in 64 bits.
std::optional<std::uint64_t> ByteCount(const DataSetInfo& set) {
    std::uint64_t bytes = SizeOf(set.type);
    for (const std::uint32_t length : set.dimensions) {
        if (length != 0 && bytes > UINT64_MAX / length) return std::nullopt;
        bytes *= length;
    }
    return bytes;
}

ReadResult<DataStorage> LocateValues(ByteSource& source, const DataDescriptors& descriptors, const DataDescriptor* data,
                                     const DataSetInfo& set, std::uint64_t bytes) {
    DataStorage storage;
    if (!data) return storage;
    if (data->special()) {
        const ReadResult<std::uint16_t> code = ReadSpecialCode(source, *data);
        if (!code) return ReadResult<DataStorage>::Failure(code.reason());
        if (*code == static_cast<std::uint16_t>(SpecialCode::Chunked)) {
            ReadResult<ChunkLayout> chunks =
                ReadChunkLayout(source, descriptors, *data, set.dimensions, SizeOf(set.type));
            if (!chunks) return ReadResult<DataStorage>::Failure(chunks.reason());
            storage.form = DataStorage::Form::Chunks;
            storage.chunks = *std::move(chunks);
            return storage;
        }
    }
    ReadResult<StoredElement> element = LocateElement(source, descriptors, *data);
    if (!element) return ReadResult<DataStorage>::Failure(element.reason());
    if (element->length < bytes)
        return ReadResult<DataStorage>::Failure("needs " + std::to_string(bytes) + " bytes, but its data holds " +
                                                std::to_string(element->length));
    storage.form = DataStorage::Form::Element;
    storage.element = *std::move(element);
    return storage;
}

}  // namespace

ReadResult<DataSetInfo> ReadDataSet(ByteSource& source, const DataDescriptors& descriptors, const Vgroup& vgroup) {
    const auto failure = [&](const std::string& what) {
        return ReadResult<DataSetInfo>::Failure(DataSetReason(vgroup.name, what));
    };
    const DataDescriptor* group = Member(descriptors, vgroup, kNumericDataGroupTag);
    if (!group) return failure("has no numeric data group");
    const ReadResult<Bytes> groupBytes = source.Read(group->offset, group->length, "a numeric data group");
    if (!groupBytes) return failure(groupBytes.reason());
    Vgroup members;  // the group's tags and references, as a vgroup lists its own
    ByteCursor cursor(*groupBytes);
    for (std::size_t i = 0; i < groupBytes->size() / 4; ++i) members.entries.push_back({cursor.U16(), cursor.U16()});
    const DataDescriptor* dimensionElement = Member(descriptors, members, kDimensionRecordTag);
    if (!dimensionElement) return failure("has no dimension record");
    const ReadResult<DimensionRecord> record = ReadDimensionRecord(source, *dimensionElement);
    if (!record) return failure(record.reason());
    const ReadResult<StoredType> type = ReadNumberType(source, descriptors, record->numberTypeReference);
    if (!type) return failure(type.reason());

    DataSetInfo set;
    set.name = vgroup.name;
    set.type = type->type;
    set.dimensions = record->dimensions;
    const std::optional<std::uint64_t> bytes = ByteCount(set);
    if (!bytes || *bytes / kMostDeflateExpansion > source.size())
        return failure("claims more values than a file of " + std::to_string(source.size()) + " bytes can hold");
    ReadResult<std::vector<Attribute>> attributes = ReadAttributes(source, descriptors, vgroup);
    if (!attributes) return failure(attributes.reason());
    set.attributes = *std::move(attributes);
    ReadResult<DataStorage> storage =
        LocateValues(source, descriptors, Member(descriptors, members, kScientificDataTag), set, *bytes);
    if (!storage) return failure(storage.reason());
    set.storage = *std::move(storage);
    set.storage.littleEndian = type->littleEndian && SizeOf(set.type) > 1;
    return set;
}

}  // namespace tervanta
