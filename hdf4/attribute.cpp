/*
 * Rebuilds one attribute from the vdata that stores it. It checks the description, finds the
 * values element that shares the description's reference, reads the records whole and gathers the
 * field's bytes from each into one array in native byte order. A refusal gives the attribute's
 * name with the reason.
 */
#include "hdf4/attribute.h"

namespace tervanta {
ReadResult<Attribute> ReadAttribute(ByteSource& source, const DataDescriptors& descriptors,
                                    const DataDescriptor& descriptionElement, const VdataDescription& description) {
    const auto failure = [&](const std::string& what) {
        return ReadResult<Attribute>::Failure("the attribute " + description.name + ' ' + what);
    };
    // The field count is tested first, so fields[0] is not touched when there is none.
    const std::optional<NumberType> type =
        description.fields.size() == 1 ? NumberTypeOf(description.fields[0].numberType) : std::nullopt;
    if (!type) {
        return failure("has a vdata of " + std::to_string(description.fields.size()) +
                       " fields, not one field of a number type this reader knows");
    }
    const VdataField& field = description.fields[0];
    const std::size_t size = SizeOf(*type);
    // The loop below copies order times size bytes from a record, so the field must be at least
    // that wide: three values of 2 bytes need 6.
    if (field.size < std::size_t{field.order} * size) {
        return failure("has a vdata description at byte " + std::to_string(descriptionElement.offset) + " of " +
                       std::to_string(field.order) + " values in " + std::to_string(field.size) + " bytes");
    }
    Attribute attribute;
    attribute.name = description.name;
    attribute.type = *type;
    // A text of 12 characters is one record of order 12; two records of order 3 make 6 values.
    attribute.count = static_cast<std::uint32_t>(static_cast<std::uint64_t>(description.records) * field.order);
    const std::uint64_t needed = static_cast<std::uint64_t>(description.records) * description.recordSize;
    if (needed == 0) return attribute;  // no values, so none stored
    const DataDescriptor* values = descriptors.Find(kVdataValuesTag, descriptionElement.reference);
    if (!values) {
        return failure("has no values: the file holds no vdata of reference " +
                       std::to_string(descriptionElement.reference));
    }
    ReadResult<StoredElement> stored = LocateElement(source, descriptors, *values);
    if (!stored) return failure("keeps its values where they cannot be read: " + stored.reason());
    if (needed > stored->storedLength) {
        return failure("needs " + std::to_string(needed) + " bytes, but its values at byte " +
                       std::to_string(values->offset) + " take " + std::to_string(stored->storedLength));
    }
    ReadResult<std::vector<std::uint8_t>> records = ReadStoredWhole(source, *stored, needed);
    if (!records) return failure("keeps its values where they cannot be read: " + records.reason());
    const std::size_t recordValues = std::size_t{field.order} * size;
    attribute.values.reserve(static_cast<std::size_t>(description.records) * recordValues);
    // Records lie recordSize apart. With 8-byte records, a field at offset 0 and 6 bytes of
    // values, the copies start at 0, 8 and 16 and leave out the 2 bytes after each.
    for (std::int32_t record = 0; record < description.records; ++record) {
        const auto start =
            records->begin() + static_cast<std::ptrdiff_t>(record) * description.recordSize + field.offset;
        attribute.values.insert(attribute.values.end(), start, start + static_cast<std::ptrdiff_t>(recordValues));
    }
    ToNativeOrder(attribute.values, size, (field.numberType & kLittleEndianTypeBit) != 0);
    return attribute;
}

}  // namespace tervanta
