#pragma once

#include <filesystem>
#include <string>

namespace tervanta {

// A path as messages show it, UTF-8 on every system.
inline std::string Utf8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace tervanta
