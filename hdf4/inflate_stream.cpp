#include "hdf4/inflate_stream.h"

#include <algorithm>

namespace tervanta {
namespace {

constexpr std::size_t kInputPiece = 256 * 1024;
constexpr std::size_t kDroppedPiece = 64 * 1024;

}  // namespace

InflateStream::InflateStream(ByteSource& source, StoredElement element)
    : source_(source), element_(std::move(element)) {}

InflateStream::~InflateStream() {
    if (started_) inflateEnd(&stream_);
}

std::string InflateStream::Read(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (offset < position_) return "the compressed data is read backwards";
    if (offset > element_.length || out.size() > element_.length - offset)
        return "the compressed data holds " + std::to_string(element_.length) + " bytes, not " +
               std::to_string(offset + out.size());
    std::vector<std::uint8_t> dropped;
    while (position_ < offset) {
        dropped.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kDroppedPiece, offset - position_)));
        if (std::string reason = Inflate(dropped); !reason.empty()) return reason;
    }
    return Inflate(out);
}

std::string InflateStream::Inflate(std::span<std::uint8_t> out) {
    if (!started_) {
        if (inflateInit(&stream_) != Z_OK) return "zlib cannot start inflating";
        started_ = true;
    }
    stream_.next_out = out.data();
    std::size_t produced = 0;
    while (produced < out.size()) {
        if (stream_.avail_in == 0) {
            if (std::string reason = Refill(); !reason.empty()) return reason;
        }
        // zlib counts in 32 bits: a band larger than that is inflated in turns.
        const std::size_t turn = std::min<std::size_t>(out.size() - produced, 1u << 30);
        stream_.next_out = out.data() + produced;
        stream_.avail_out = static_cast<uInt>(turn);
        const int status = inflate(&stream_, Z_NO_FLUSH);
        const std::size_t made = turn - stream_.avail_out;
        produced += made;
        position_ += made;
        if (status == Z_STREAM_END && produced < out.size())
            return "the compressed data ends after " + std::to_string(position_) + " of its " +
                   std::to_string(element_.length) + " bytes";
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            return std::string("the compressed data is damaged: ") + (stream_.msg ? stream_.msg : "zlib failed");
        if (status == Z_BUF_ERROR && made == 0 && storedRead_ == element_.storedLength && stream_.avail_in == 0)
            return "the compressed data is cut short after " + std::to_string(position_) + " of its " +
                   std::to_string(element_.length) + " bytes";
    }
    return {};
}

std::string InflateStream::Refill() {
    if (storedRead_ == element_.storedLength) {
        stream_.next_in = nullptr;
        return {};
    }
    input_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kInputPiece, element_.storedLength - storedRead_)));
    if (std::string reason = ReadStored(source_, element_, storedRead_, input_); !reason.empty()) return reason;
    storedRead_ += input_.size();
    stream_.next_in = input_.data();
    stream_.avail_in = static_cast<uInt>(input_.size());
    return {};
}

}  // namespace tervanta
