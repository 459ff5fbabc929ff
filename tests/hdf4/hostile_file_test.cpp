#include <gtest/gtest.h>

#include <cstdlib>

#include "footprint/file_footprint.h"
#include "hdf4/hdf4_file.h"
#include "tests/support/temp_folder.h"

#if defined(__linux__)
#include <sys/resource.h>
#endif

namespace tervanta {
namespace {

// A file of 1 MB whose chain of data descriptor blocks overlaps itself: each block starts 12
// bytes after the last and claims 32,767 descriptors, each of which reads as a vdata
// description. Followed naively, it names 87,000 blocks of 32,767 descriptors.
std::vector<std::uint8_t> OverlappingDescriptorChain() {
    std::vector<std::uint8_t> bytes{0x0e, 0x03, 0x13, 0x01};
    const auto put16 = [&](std::uint16_t value) {
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
        bytes.push_back(static_cast<std::uint8_t>(value));
    };
    constexpr std::size_t kSize = 1 << 20;
    while (bytes.size() + 12 <= kSize) {
        const std::uint32_t next = bytes.size() + 24 <= kSize ? static_cast<std::uint32_t>(bytes.size() + 12) : 0;
        put16(0x7fff);
        put16(static_cast<std::uint16_t>(next >> 16));
        put16(static_cast<std::uint16_t>(next));
        put16(1962);  // read as a descriptor's tag, reference and offset
        put16(1);
        put16(0);
    }
    bytes.resize(kSize);
    return bytes;
}

TEST(HostileFile, AnOverlappingDescriptorChainGivesNoFootprintButTheReason) {
    const std::vector<std::uint8_t> bytes = OverlappingDescriptorChain();
    const FileFootprint footprint = ReadFileFootprint(Bytes(bytes));
    EXPECT_FALSE(footprint.gRing);
    EXPECT_FALSE(footprint.boundingRectangle);
    EXPECT_EQ(footprint.reason, "the data descriptor block at byte 16 overlaps the one at byte 4");
}

#if defined(__SANITIZE_ADDRESS__)
#define TERVANTA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TERVANTA_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__linux__)
// 0 when the file gave no footprint but the reason, with the address space limited to 1 GB.
int ReadWithinAGigabyte(const std::filesystem::path& path) {
    const rlimit limit{1 << 30, 1 << 30};
    setrlimit(RLIMIT_AS, &limit);
    const FileFootprint footprint = ReadFileFootprint(path);
    return footprint.gRing || footprint.reason.empty() ? 1 : 0;
}
#endif

// The memory a footprint reader may take: the window program reads footprints beside all else.
TEST(HostileFile, AnOverlappingDescriptorChainIsReadFromItsFileWithinAGigabyteOfAddressSpace) {
#if !defined(__linux__)
    GTEST_SKIP() << "the address space limit is set with Linux's setrlimit";
#elif defined(TERVANTA_ADDRESS_SANITIZER)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#else
    testing::TempFolder folder;
    const std::vector<std::uint8_t> bytes = OverlappingDescriptorChain();
    folder.Write("MOD021KM.A2010183.0520.061.2010183141919.hdf", std::string(bytes.begin(), bytes.end()));
    const std::filesystem::path path = folder.path() / "MOD021KM.A2010183.0520.061.2010183141919.hdf";
    EXPECT_EXIT(std::exit(ReadWithinAGigabyte(path)), ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
}  // namespace tervanta
