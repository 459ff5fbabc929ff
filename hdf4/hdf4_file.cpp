#include "hdf4/hdf4_file.h"

#include "hdf4/attribute.h"
#include "hdf4/sd_data_set.h"
#include "hdf4/slab_reader.h"
#include "hdf4/vdata.h"
#include "hdf4/vgroup.h"

namespace tervanta {

Hdf4File::Hdf4File(std::unique_ptr<ByteSource> source, DataDescriptors descriptors)
    : source_(std::move(source)), descriptors_(std::move(descriptors)), slabs_(std::make_unique<SlabReader>()) {}
Hdf4File::Hdf4File(Hdf4File&&) noexcept = default;
Hdf4File& Hdf4File::operator=(Hdf4File&&) noexcept = default;
Hdf4File::~Hdf4File() = default;

ReadResult<Hdf4File> Hdf4File::Open(std::unique_ptr<ByteSource> source) {
    ReadResult<DataDescriptors> descriptors = DataDescriptors::Read(*source);
    if (!descriptors) return ReadResult<Hdf4File>::Failure(descriptors.reason());
    return Hdf4File(std::move(source), *std::move(descriptors));
}

ReadResult<Hdf4File> Hdf4File::Open(const std::filesystem::path& path) {
    ReadResult<std::unique_ptr<FileBytes>> source = FileBytes::Open(path);
    if (!source) return ReadResult<Hdf4File>::Failure(source.reason());
    return Open(std::unique_ptr<ByteSource>(*std::move(source)));
}

ReadResult<std::string> Hdf4File::GlobalAttributeText(std::string_view name) {
    const auto failure = [&](const std::string& reason) {
        return ReadResult<std::string>::Failure("the attribute " + std::string(name) + ' ' + reason);
    };
    for (const DataDescriptor& descriptor : descriptors_.all()) {
        if (descriptor.tag != kVdataDescriptionTag) continue;
        const ReadResult<Bytes> bytes = source_->Read(descriptor.offset, descriptor.length, "a vdata description");
        if (!bytes) return ReadResult<std::string>::Failure(bytes.reason());
        const ReadResult<VdataDescription> description = ParseVdataDescription(*bytes, descriptor.offset);
        if (!description) return ReadResult<std::string>::Failure(description.reason());
        if (description->name != name || description->vdataClass != kAttributeClass) continue;
        const std::optional<NumberType> type =
            description->fields.empty() ? std::nullopt : NumberTypeOf(description->fields[0].numberType);
        if (description->fields.size() != 1 || (type != NumberType::Char8 && type != NumberType::UChar8)) {
            return failure("holds no text: its vdata has " + std::to_string(description->fields.size()) +
                           " fields, the first of number type " +
                           std::to_string(description->fields.empty() ? 0 : description->fields[0].numberType));
        }
        const ReadResult<Attribute> attribute = ReadAttribute(*source_, descriptors_, descriptor, *description);
        if (!attribute) return ReadResult<std::string>::Failure(attribute.reason());
        return attribute->Text();
    }
    return failure("is not in the file");
}

template <typename Visit>
std::string Hdf4File::ForEachDataSetVgroup(Visit visit) {
    for (const DataDescriptor& descriptor : descriptors_.all()) {
        if (descriptor.tag != kVgroupTag) continue;
        const ReadResult<Bytes> bytes = source_->Read(descriptor.offset, descriptor.length, "a vgroup");
        if (!bytes) return bytes.reason();
        const ReadResult<Vgroup> vgroup = ParseVgroup(*bytes, descriptor.offset);
        if (!vgroup) return vgroup.reason();
        if (vgroup->vgroupClass == kDataSetClass && visit(*vgroup)) break;
    }
    return {};
}

std::vector<std::string> Hdf4File::DataSetNames() {
    std::vector<std::string> names;
    ForEachDataSetVgroup([&](const Vgroup& vgroup) {
        names.push_back(vgroup.name);
        return false;
    });
    return names;
}

ReadResult<DataSetInfo> Hdf4File::FindDataSet(std::string_view name) {
    std::optional<ReadResult<DataSetInfo>> found;
    const std::string reason = ForEachDataSetVgroup([&](const Vgroup& vgroup) {
        if (vgroup.name != name) return false;
        found.emplace(ReadDataSet(*source_, descriptors_, vgroup));
        return true;
    });
    if (found) return *std::move(found);
    if (!reason.empty())
        return ReadResult<DataSetInfo>::Failure("the data set " + std::string(name) + " cannot be found: " + reason);
    return ReadResult<DataSetInfo>::Failure("the data set " + std::string(name) + " is not in the file");
}

std::string Hdf4File::ReadSlab(const DataSetInfo& set, std::uint32_t first, std::uint32_t count,
                               std::span<std::uint8_t> out) {
    return slabs_->Read(*source_, descriptors_, set, first, count, out);
}

}  // namespace tervanta
