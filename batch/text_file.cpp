#include "batch/text_file.h"

#include <cerrno>
#include <system_error>

namespace tervanta {
namespace {

std::string Reason(int error) { return std::generic_category().message(error); }

}  // namespace

TextFile::TextFile(std::string path, std::string_view lineEnd) : path_(std::move(path)), lineEnd_(lineEnd) {}

TextFile::~TextFile() {
    if (file_ != nullptr) std::fclose(file_);
}

std::string TextFile::Create() {
    errno = 0;
    // Binary mode, so that Windows writes the line ends exactly as given.
    file_ = std::fopen(path_.c_str(), "wb");
    if (file_ == nullptr) return Reason(errno != 0 ? errno : EIO);
    firstError_ = 0;
    return {};
}

void TextFile::WriteLines(std::span<const std::string> lines) {
    if (file_ == nullptr || firstError_ != 0) return;
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += lineEnd_;
    }
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) firstError_ = errno != 0 ? errno : EIO;
}

std::string TextFile::Close() {
    if (file_ == nullptr) return firstError_ != 0 ? Reason(firstError_) : std::string{};
    errno = 0;
    const bool flushed = std::fflush(file_) == 0;
    if (!flushed && firstError_ == 0) firstError_ = errno != 0 ? errno : EIO;
    errno = 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed && firstError_ == 0) firstError_ = errno != 0 ? errno : EIO;
    return firstError_ != 0 ? Reason(firstError_) : std::string{};
}

std::string WriteTextFile(const std::string& path, std::span<const std::string> lines, std::string_view lineEnd) {
    TextFile file(path, lineEnd);
    if (std::string reason = file.Create(); !reason.empty()) return reason;
    file.WriteLines(lines);
    return file.Close();
}

}  // namespace tervanta
