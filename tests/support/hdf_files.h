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

}  // namespace tervanta::testing
