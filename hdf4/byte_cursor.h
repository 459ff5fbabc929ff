#pragma once

// Reads the big-endian fields of an HDF4 element one after another. Every read checks what
// remains: past the end it reads zeros and empty texts and marks the cursor cut short, so that a
// whole record is read and then checked once.

#include <cstdint>
#include <string_view>

#include "hdf4/byte_source.h"

namespace tervanta {

class ByteCursor {
public:
    explicit ByteCursor(Bytes bytes) : bytes_(bytes) {}

    std::uint16_t U16() { return static_cast<std::uint16_t>(Unsigned(2)); }
    std::int16_t I16() { return static_cast<std::int16_t>(Unsigned(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Unsigned(4)); }
    std::int32_t I32() { return static_cast<std::int32_t>(Unsigned(4)); }

    std::string_view Text(std::size_t length) {
        if (!Has(length)) return {};
        const std::string_view text(reinterpret_cast<const char*>(bytes_.data()) + position_, length);
        position_ += length;
        return text;
    }

    // A text after its 16-bit length, as HDF4 stores names.
    std::string_view CountedText() { return Text(U16()); }

    bool cutShort() const { return cutShort_; }

private:
    bool Has(std::size_t length) {
        if (cutShort_ || length > bytes_.size() - position_) {
            cutShort_ = true;
            return false;
        }
        return true;
    }

    std::uint64_t Unsigned(std::size_t length) {
        if (!Has(length)) return 0;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < length; ++i) value = value << 8 | bytes_[position_ + i];
        position_ += length;
        return value;
    }

    Bytes bytes_;
    std::size_t position_ = 0;
    bool cutShort_ = false;
};

}  // namespace tervanta
