#pragma once

// HDF's number types (DFNT_*), as data sets and attributes declare them, and the byte order their
// values are stored in: big-endian unless the type says little-endian.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tervanta {

enum class NumberType : std::uint16_t {
    UChar8 = 3,
    Char8 = 4,
    Float32 = 5,
    Float64 = 6,
    Int8 = 20,
    UInt8 = 21,
    Int16 = 22,
    UInt16 = 23,
    Int32 = 24,
    UInt32 = 25
};

// DFNT_LITEND: the values are stored little-endian.
inline constexpr std::uint16_t kLittleEndianTypeBit = 0x4000;

std::size_t SizeOf(NumberType type);
std::string_view NameOf(NumberType type);  // "uint16", "float32", ...

// The type of an HDF number type code with its byte-order bits removed; nullopt for a code this
// reader does not know.
std::optional<NumberType> NumberTypeOf(std::uint16_t code);

// Puts values of elementSize bytes, stored in the given byte order, into this machine's order.
void ToNativeOrder(std::span<std::uint8_t> values, std::size_t elementSize, bool storedLittleEndian);

}  // namespace tervanta
