#include "tests/support/temp_folder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>

namespace tervanta::testing {
namespace fs = std::filesystem;

constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = fs::temp_directory_path() / ("tervanta-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    fs::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

std::string TempFolder::text() const { return path_.string() + kSeparator; }

std::string TempFolder::FolderText(const std::string& relative) const {
    std::string folder = text() + relative;
    std::ranges::replace(folder, '/', kSeparator);
    if (!folder.ends_with(kSeparator)) folder += kSeparator;
    return folder;
}

void TempFolder::AddFiles(std::initializer_list<std::string> names) const { AddFiles(std::vector<std::string>(names)); }

void TempFolder::AddFiles(const std::vector<std::string>& names) const {
    for (const std::string& name : names) Write(name, "");
}

// Names are UTF-8 on every platform, so that Windows stores them as the same characters.
fs::path TempFolder::PathOf(const std::string& name) const {
    return path_ / fs::path(std::u8string(name.begin(), name.end()));
}

void TempFolder::Write(const std::string& name, const std::string& content) const {
    fs::create_directories(PathOf(name).parent_path());
    std::ofstream(PathOf(name), std::ios::binary) << content;
}

std::string TempFolder::Read(const std::string& name) const {
    std::ifstream file(PathOf(name), std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

bool TempFolder::Has(const std::string& name) const { return fs::exists(PathOf(name)); }

std::vector<std::string> TempFolder::Names() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(path_)) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::ranges::sort(names);
    return names;
}

}  // namespace tervanta::testing
