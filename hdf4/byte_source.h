#pragma once

// Where a reader's bytes come from: a file, read a window at a time, or bytes already in memory.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "hdf4/read_result.h"

namespace tervanta {

using Bytes = std::span<const std::uint8_t>;

class ByteSource {
public:
    virtual ~ByteSource() = default;

    virtual std::uint64_t size() const = 0;
    // The length bytes from offset, valid until the next call; offset and length come from the
    // file and are checked against its size here, before anything is read or allocated.
    ReadResult<Bytes> Read(std::uint64_t offset, std::uint64_t length, const char* what);
    // Fills out with the bytes from offset, checked the same way: for data read straight into
    // the caller's buffer, without passing through the window. Empty on success, else the reason.
    std::string ReadInto(std::uint64_t offset, std::span<std::uint8_t> out, const char* what);

private:
    virtual ReadResult<Bytes> Fetch(std::uint64_t offset, std::size_t length) = 0;
    virtual std::string FetchInto(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

class MemoryBytes final : public ByteSource {
public:
    explicit MemoryBytes(Bytes bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }

private:
    ReadResult<Bytes> Fetch(std::uint64_t offset, std::size_t length) override;
    std::string FetchInto(std::uint64_t offset, std::span<std::uint8_t> out) override;

    Bytes bytes_;
};

// A file read through one window of a few pages: the elements a reader follows from an index lie
// close together, so most reads come from the window and a large file costs a few reads.
class FileBytes final : public ByteSource {
public:
    // Opened by its wide name on Windows, so that any folder name works.
    static ReadResult<std::unique_ptr<FileBytes>> Open(const std::filesystem::path& path);
    std::uint64_t size() const override { return size_; }

private:
    FileBytes(std::ifstream file, std::uint64_t size) : file_(std::move(file)), size_(size) {}
    ReadResult<Bytes> Fetch(std::uint64_t offset, std::size_t length) override;
    std::string FetchInto(std::uint64_t offset, std::span<std::uint8_t> out) override;

    std::ifstream file_;
    std::uint64_t size_;
    std::uint64_t windowStart_ = 0;
    std::vector<std::uint8_t> window_;
};

}  // namespace tervanta
