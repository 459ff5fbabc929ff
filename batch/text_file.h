#pragma once

// Generated files: every line ends with the dialect's line end, on every platform.

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace tervanta {

// A file written line by line. Every failure, including one only seen when the file is closed,
// ends up in Close()'s answer as the system's reason.
class TextFile {
public:
    TextFile(std::string path, std::string_view lineEnd);
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Creates the file, replacing one of that name. Empty on success, else the system's reason.
    std::string Create();
    void WriteLines(std::span<const std::string> lines);
    std::string Close();

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string lineEnd_;
    std::FILE* file_ = nullptr;
    int firstError_ = 0;
};

// Creates path with the lines. Empty on success, else the system's reason.
std::string WriteTextFile(const std::string& path, std::span<const std::string> lines, std::string_view lineEnd);

}  // namespace tervanta
