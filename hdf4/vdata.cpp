#include "hdf4/vdata.h"

#include "hdf4/byte_cursor.h"

namespace tervanta {
namespace {

// Each field takes at least its number type, size, offset, order and the length of its name.
constexpr std::size_t kFieldBytes = 10;

}  // namespace

const VdataField* VdataDescription::FindField(std::string_view fieldName) const {
    for (const VdataField& field : fields) {
        if (field.name == fieldName) return &field;
    }
    return nullptr;
}

ReadResult<VdataDescription> ParseVdataDescription(Bytes bytes, std::uint64_t at) {
    const auto failure = [&](const std::string& what) {
        return ReadResult<VdataDescription>::Failure("the vdata description at byte " + std::to_string(at) + ' ' +
                                                     what);
    };
    ByteCursor cursor(bytes);
    VdataDescription description;
    cursor.U16();  // interlace: each field is read by its own offset either way
    description.records = cursor.I32();
    description.recordSize = cursor.U16();
    const std::int16_t fields = cursor.I16();
    if (fields < 0 || static_cast<std::size_t>(fields) * kFieldBytes > bytes.size())
        return failure("claims " + std::to_string(fields) + " fields in " + std::to_string(bytes.size()) + " bytes");
    description.fields.resize(static_cast<std::size_t>(fields));
    for (VdataField& field : description.fields) field.numberType = cursor.U16();
    for (VdataField& field : description.fields) field.size = cursor.U16();
    for (VdataField& field : description.fields) field.offset = cursor.U16();
    for (VdataField& field : description.fields) field.order = cursor.U16();
    for (VdataField& field : description.fields) field.name = cursor.CountedText();
    description.name = cursor.CountedText();
    description.vdataClass = cursor.CountedText();
    if (cursor.cutShort()) return failure("ends before its class name");
    if (description.records < 0) return failure("claims " + std::to_string(description.records) + " records");
    for (const VdataField& field : description.fields) {
        if (field.offset + field.size > description.recordSize) {
            return failure("has a field " + field.name + " of " + std::to_string(field.size) + " bytes at " +
                           std::to_string(field.offset) + " in records of " + std::to_string(description.recordSize));
        }
    }
    return description;
}

}  // namespace tervanta
