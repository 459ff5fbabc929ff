#pragma once

// A folder of its own for one test, removed afterwards, holding empty files with real MODIS names.

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace tervanta::testing {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder as a folder text: ending with the platform's separator.
    std::string text() const;
    // The folder text of a folder inside, named with "/" between its parts.
    std::string FolderText(const std::string& relative) const;

    // Names are UTF-8 and may lead through folders, made as needed: "QGIS 3.40.1/bin/o4w_env.bat".
    void AddFiles(std::initializer_list<std::string> names) const;
    void AddFiles(const std::vector<std::string>& names) const;
    void Write(const std::string& name, const std::string& content) const;
    std::string Read(const std::string& name) const;
    bool Has(const std::string& name) const;
    // Names of everything directly inside, sorted.
    std::vector<std::string> Names() const;

private:
    std::filesystem::path PathOf(const std::string& name) const;

    std::filesystem::path path_;
};

}  // namespace tervanta::testing
