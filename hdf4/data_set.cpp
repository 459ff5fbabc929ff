#include "hdf4/data_set.h"

#include <cstring>

namespace tervanta {
namespace {

template <typename T>
double ValueAt(const std::vector<std::uint8_t>& values, std::size_t index) {
    T value;
    std::memcpy(&value, values.data() + index * sizeof(T), sizeof(T));
    return static_cast<double>(value);
}

}  // namespace

std::optional<double> Attribute::Number(std::size_t index) const {
    if (index >= count || values.size() < (index + 1) * SizeOf(type)) return std::nullopt;
    switch (type) {
        case NumberType::UChar8:
        case NumberType::Char8:
            return std::nullopt;
        case NumberType::Float32:
            return ValueAt<float>(values, index);
        case NumberType::Float64:
            return ValueAt<double>(values, index);
        case NumberType::Int8:
            return ValueAt<std::int8_t>(values, index);
        case NumberType::UInt8:
            return ValueAt<std::uint8_t>(values, index);
        case NumberType::Int16:
            return ValueAt<std::int16_t>(values, index);
        case NumberType::UInt16:
            return ValueAt<std::uint16_t>(values, index);
        case NumberType::Int32:
            return ValueAt<std::int32_t>(values, index);
        case NumberType::UInt32:
            return ValueAt<std::uint32_t>(values, index);
    }
    return std::nullopt;
}

std::string Attribute::Text() const {
    if (type != NumberType::Char8 && type != NumberType::UChar8) return {};
    return std::string(values.begin(), values.end());
}

const Attribute* DataSetInfo::FindAttribute(std::string_view attributeName) const {
    for (const Attribute& attribute : attributes) {
        if (attribute.name == attributeName) return &attribute;
    }
    return nullptr;
}

std::string DataSetReason(std::string_view name, const std::string& reason) {
    const bool clause = reason.starts_with("is ") || reason.starts_with("has ") || reason.starts_with("needs ") ||
                        reason.starts_with("claims ") || reason.starts_with("gives ");
    return "the data set " + std::string(name) + (clause ? " " : ": ") + reason;
}

std::uint64_t DataSetInfo::ElementCount() const {
    std::uint64_t count = 1;
    for (const std::uint32_t length : dimensions) count *= length;
    return count;
}

}  // namespace tervanta
