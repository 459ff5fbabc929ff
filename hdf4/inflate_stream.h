#pragma once

// The decoded bytes of a deflate-compressed element, produced in order: zlib inflates straight
// into the caller's buffer from stored bytes fetched a piece at a time, so a band costs one
// pass of zlib and no copy, and consecutive reads (band after band) continue the stream.

#include <zlib.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "hdf4/byte_source.h"
#include "hdf4/stored_element.h"

namespace tervanta {

class InflateStream {
public:
    InflateStream(ByteSource& source, StoredElement element);
    ~InflateStream();
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    // The decoded bytes from offset, which is at or after position(): the bytes between are
    // decoded and dropped. Empty on success, else the reason.
    std::string Read(std::uint64_t offset, std::span<std::uint8_t> out);
    std::uint64_t position() const { return position_; }

private:
    std::string Inflate(std::span<std::uint8_t> out);
    std::string Refill();

    ByteSource& source_;
    StoredElement element_;
    z_stream stream_{};
    bool started_ = false;
    std::vector<std::uint8_t> input_;
    std::uint64_t storedRead_ = 0;  // of the stored bytes, fetched into input_ so far
    std::uint64_t position_ = 0;    // of the decoded bytes, produced so far
};

}  // namespace tervanta
