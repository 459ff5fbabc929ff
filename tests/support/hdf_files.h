#pragma once

// The HDF4 files that Debian's HDF4 library writes for the tests (tests/footprint/hdf_fixtures.py),
// once per test run: the tests that read them require the CTest fixture hdf_files.

#include <filesystem>
#include <string>
#include <string_view>

namespace tervanta::testing {

// The fixture folder's file or folder at relative, a UTF-8 path with '/' between its parts.
std::filesystem::path HdfFile(std::string_view relative);

std::string ReadBytes(const std::filesystem::path& file);

// Copies the files of the fixture folder at relative into the folder to.
void CopyHdfFolder(std::string_view relative, const std::filesystem::path& to);

}  // namespace tervanta::testing
