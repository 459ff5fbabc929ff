#include "hdf4/number_type.h"

#include <bit>
#include <utility>

namespace tervanta {
namespace {

// DFNT_NATIVE, DFNT_CUSTOM and DFNT_LITEND sit above the type's own code.
constexpr std::uint16_t kTypeCodeMask = 0x0fff;

}  // namespace

std::size_t SizeOf(NumberType type) {
    switch (type) {
        case NumberType::UChar8:
        case NumberType::Char8:
        case NumberType::Int8:
        case NumberType::UInt8:
            return 1;
        case NumberType::Int16:
        case NumberType::UInt16:
            return 2;
        case NumberType::Float32:
        case NumberType::Int32:
        case NumberType::UInt32:
            return 4;
        case NumberType::Float64:
            return 8;
    }
    return 1;
}

std::string_view NameOf(NumberType type) {
    switch (type) {
        case NumberType::UChar8:
            return "uchar8";
        case NumberType::Char8:
            return "char8";
        case NumberType::Float32:
            return "float32";
        case NumberType::Float64:
            return "float64";
        case NumberType::Int8:
            return "int8";
        case NumberType::UInt8:
            return "uint8";
        case NumberType::Int16:
            return "int16";
        case NumberType::UInt16:
            return "uint16";
        case NumberType::Int32:
            return "int32";
        case NumberType::UInt32:
            return "uint32";
    }
    return "unknown";
}

std::optional<NumberType> NumberTypeOf(std::uint16_t code) {
    const std::uint16_t type = code & kTypeCodeMask;
    if ((type >= 3 && type <= 6) || (type >= 20 && type <= 25)) return static_cast<NumberType>(type);
    return std::nullopt;
}

namespace {

// Swaps in place, a simple loop over whole values that compilers turn into vector shuffles.
template <std::size_t Size>
void SwapEach(std::span<std::uint8_t> values) {
    std::uint8_t* const data = values.data();
    const std::size_t count = values.size() / Size;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* const value = data + i * Size;
        for (std::size_t low = 0, high = Size - 1; low < high; ++low, --high) std::swap(value[low], value[high]);
    }
}

}  // namespace

void ToNativeOrder(std::span<std::uint8_t> values, std::size_t elementSize, bool storedLittleEndian) {
    if (storedLittleEndian == (std::endian::native == std::endian::little)) return;
    switch (elementSize) {
        case 2:
            return SwapEach<2>(values);
        case 4:
            return SwapEach<4>(values);
        case 8:
            return SwapEach<8>(values);
        default:
            return;
    }
}

}  // namespace tervanta
