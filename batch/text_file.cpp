#include "batch/text_file.h"

#include <cerrno>
#include <system_error>

namespace tervanta {
namespace {

std::string SystemReason() { return std::generic_category().message(errno != 0 ? errno : EIO); }

std::string_view LineEnd(GeneratedFile kind) { return kind == GeneratedFile::ShellScript ? "\n" : "\r\n"; }

}  // namespace

TextFile::TextFile(std::string path, GeneratedFile kind) : path_(std::move(path)), kind_(kind) {}

TextFile::~TextFile() {
    if (file_ != nullptr) std::fclose(file_);
}

void TextFile::Fail(std::string reason) {
    if (failure_.empty()) failure_ = std::move(reason);
}

std::string TextFile::Create() {
    errno = 0;
    // Binary mode, so that Windows writes the line ends exactly as given.
    file_ = std::fopen(path_.c_str(), "wb");
    if (file_ == nullptr) {
        Fail(SystemReason());
    } else {
        // WriteLines hands over whole blocks of text: stdio's own buffer would only add a copy.
        std::setvbuf(file_, nullptr, _IONBF, 0);
    }
    return failure_;
}

void TextFile::WriteLines(std::span<const std::string> lines) {
    if (file_ == nullptr || !failure_.empty()) return;
    std::string text;
    for (const std::string& line : lines) {
        if (const std::optional<TextProblem> problem = FindUnreadableLine(kind_, line)) {
            return Fail("the line \"" + line + "\" holds " + problem->character + ", and " + problem->reason);
        }
        text += line;
        text += LineEnd(kind_);
    }
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) Fail(SystemReason());
}

std::string TextFile::Close() {
    if (file_ == nullptr) return failure_;
    errno = 0;
    if (std::fflush(file_) != 0) Fail(SystemReason());
    errno = 0;
    if (std::fclose(file_) != 0) Fail(SystemReason());
    file_ = nullptr;
    return failure_;
}

std::string WriteTextFile(const std::string& path, GeneratedFile kind, std::span<const std::string> lines) {
    TextFile file(path, kind);
    if (!file.Create().empty()) return file.Close();
    file.WriteLines(lines);
    return file.Close();
}

}  // namespace tervanta
