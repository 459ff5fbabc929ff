/*
 * Checks a requested range against the source's size, then hands it to the memory or file
 * implementation. Read and ReadInto make that check for both, so Fetch and FetchInto take their
 * range as valid. A file's Read goes through a window kept between calls, while ReadInto goes
 * straight to the stream and leaves the window as it was.
 */
#include "hdf4/byte_source.h"

#include <algorithm>

namespace tervanta {
namespace {

constexpr std::uint64_t kWindowSize = 64 * 1024;
constexpr std::uint64_t kWindowAlignment = 4096;

std::string PastTheEnd(std::uint64_t offset, std::uint64_t length, std::uint64_t size, const char* what) {
    return std::string(what) + " at byte " + std::to_string(offset) + " needs " + std::to_string(length) +
           " bytes, but the file ends at byte " + std::to_string(size);
}

// Subtracts instead of adding, since offset + length could wrap round. The first test keeps the
// subtraction from wrapping: of 100 bytes, offset 90 leaves 10, so a length of 20 is refused.
bool Within(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
    return offset <= size && length <= size - offset;
}

}  // namespace

ReadResult<Bytes> ByteSource::Read(std::uint64_t offset, std::uint64_t length, const char* what) {
    if (!Within(offset, length, size())) return ReadResult<Bytes>::Failure(PastTheEnd(offset, length, size(), what));
    return Fetch(offset, static_cast<std::size_t>(length));
}

std::string ByteSource::ReadInto(std::uint64_t offset, std::span<std::uint8_t> out, const char* what) {
    if (!Within(offset, out.size(), size())) return PastTheEnd(offset, out.size(), size(), what);
    return FetchInto(offset, out);
}

// The result views the memory itself; nothing is copied.
ReadResult<Bytes> MemoryBytes::Fetch(std::uint64_t offset, std::size_t length) {
    return bytes_.subspan(static_cast<std::size_t>(offset), length);
}

std::string MemoryBytes::FetchInto(std::uint64_t offset, std::span<std::uint8_t> out) {
    const Bytes from = bytes_.subspan(static_cast<std::size_t>(offset), out.size());
    std::copy(from.begin(), from.end(), out.begin());
    return {};
}

ReadResult<std::unique_ptr<FileBytes>> FileBytes::Open(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return ReadResult<std::unique_ptr<FileBytes>>::Failure("the file cannot be opened");
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    // tellg gives -1 when the stream has failed, also when the seek before it did.
    if (size < 0) return ReadResult<std::unique_ptr<FileBytes>>::Failure("the file's size cannot be read");
    return std::unique_ptr<FileBytes>(new FileBytes(std::move(file), static_cast<std::uint64_t>(size)));
}

ReadResult<Bytes> FileBytes::Fetch(std::uint64_t offset, std::size_t length) {
    const bool inWindow = offset >= windowStart_ && offset + length <= windowStart_ + window_.size();
    if (!inWindow) {
        // Offset 10000 starts the window at 8192. It ends 64 KiB on, at 73728, or later if the
        // request reaches further, but no later than the file's end.
        windowStart_ = offset - offset % kWindowAlignment;
        const std::uint64_t end = std::min(size_, std::max(offset + length, windowStart_ + kWindowSize));
        window_.resize(static_cast<std::size_t>(end - windowStart_));
        // An earlier failed read leaves its error state set, and seekg and read would then fail at
        // once.
        file_.clear();
        file_.seekg(static_cast<std::streamoff>(windowStart_));
        file_.read(reinterpret_cast<char*>(window_.data()), static_cast<std::streamsize>(window_.size()));
        if (file_.gcount() != static_cast<std::streamsize>(window_.size())) {
            // A partly filled window must not answer later requests, so it is emptied.
            window_.clear();
            return ReadResult<Bytes>::Failure("reading " + std::to_string(length) + " bytes at byte " +
                                              std::to_string(offset) + " failed");
        }
    }
    return Bytes(window_).subspan(static_cast<std::size_t>(offset - windowStart_), length);
}

std::string FileBytes::FetchInto(std::uint64_t offset, std::span<std::uint8_t> out) {
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(offset));
    file_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (file_.gcount() == static_cast<std::streamsize>(out.size())) return {};
    return "reading " + std::to_string(out.size()) + " bytes at byte " + std::to_string(offset) + " failed";
}

}  // namespace tervanta
