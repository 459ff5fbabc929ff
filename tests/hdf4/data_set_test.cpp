#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hdf4/hdf4_file.h"
#include "tests/support/hdf_files.h"

namespace tervanta {
namespace {

using testing::ReadBytes;

std::filesystem::path Hdf4File_(const std::string& name) { return std::filesystem::path(TERVANTA_HDF4_FILES) / name; }

std::vector<std::uint8_t> FromHex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::vector<std::uint8_t> AsVector(const std::string& bytes) { return {bytes.begin(), bytes.end()}; }

// What pyhdf read of a data set (hdf4_fixtures.py's FILE.expected).
struct ExpectedSet {
    std::string name;
    std::string type;
    std::vector<std::uint32_t> dimensions;
    struct Attribute {
        std::string name, type;
        std::uint32_t count;
        std::vector<std::uint8_t> values;
    };
    std::vector<Attribute> attributes;
    std::string unsupportedMethod;  // the compression method, for a set the reader cannot read
};

std::vector<ExpectedSet> Expected(const std::string& file) {
    std::istringstream in(ReadBytes(Hdf4File_(file + ".expected")));
    std::vector<ExpectedSet> sets;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "set") {
            sets.emplace_back();
            words >> sets.back().name >> sets.back().type;
            for (std::uint32_t length; words >> length;) sets.back().dimensions.push_back(length);
        } else if (kind == "unsupported") {
            sets.emplace_back();
            words >> sets.back().name >> std::ws;
            std::getline(words, sets.back().unsupportedMethod);
        } else if (kind == "attribute") {
            ExpectedSet::Attribute attribute;
            std::string hex;
            words >> attribute.name >> attribute.type >> attribute.count >> hex;
            attribute.values = FromHex(hex);
            sets.back().attributes.push_back(attribute);
        }
    }
    return sets;
}

std::uint64_t RowBytes(const DataSetInfo& set) { return set.ElementCount() / set.dimensions[0] * SizeOf(set.type); }

// The same bytes from the file by its path and from memory.
std::vector<Hdf4File> OpenBothWays(const std::string& file, const std::string& bytes) {
    std::vector<Hdf4File> files;
    ReadResult<Hdf4File> fromPath = Hdf4File::Open(Hdf4File_(file));
    EXPECT_TRUE(fromPath) << fromPath.reason();
    if (fromPath) files.push_back(*std::move(fromPath));
    ReadResult<Hdf4File> fromMemory = Hdf4File::Open(
        std::make_unique<MemoryBytes>(Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
    EXPECT_TRUE(fromMemory) << fromMemory.reason();
    if (fromMemory) files.push_back(*std::move(fromMemory));
    return files;
}

class DataSetsAgainstHdf4Library : public ::testing::TestWithParam<const char*> {
protected:
    std::string file() const { return std::string(GetParam()) + ".hdf"; }
};

TEST_P(DataSetsAgainstHdf4Library, HaveTheNamesTypesDimensionsAndAttributesPyhdfReads) {
    const std::vector<ExpectedSet> expected = Expected(file());
    ASSERT_GE(expected.size(), 4u);
    const std::string bytes = ReadBytes(Hdf4File_(file()));
    for (Hdf4File& hdf : OpenBothWays(file(), bytes)) {
        std::vector<std::string> names;
        for (const ExpectedSet& set : expected) names.push_back(set.name);
        EXPECT_EQ(hdf.DataSetNames(), names);
        for (const ExpectedSet& want : expected) {
            const ReadResult<DataSetInfo> set = hdf.FindDataSet(want.name);
            ASSERT_TRUE(set) << set.reason();
            if (!want.unsupportedMethod.empty()) continue;
            EXPECT_EQ(NameOf(set->type), want.type) << want.name;
            EXPECT_EQ(set->dimensions, want.dimensions) << want.name;
            ASSERT_EQ(set->attributes.size(), want.attributes.size()) << want.name;
            for (std::size_t i = 0; i < want.attributes.size(); ++i) {
                const Attribute& attribute = set->attributes[i];
                EXPECT_EQ(attribute.name, want.attributes[i].name) << want.name;
                EXPECT_EQ(NameOf(attribute.type), want.attributes[i].type) << want.name << ' ' << attribute.name;
                EXPECT_EQ(attribute.count, want.attributes[i].count) << want.name << ' ' << attribute.name;
                EXPECT_EQ(attribute.values, want.attributes[i].values) << want.name << ' ' << attribute.name;
            }
            EXPECT_EQ(set->FindAttribute("_FillValue"), &set->attributes.front()) << want.name;
        }
    }
}

TEST_P(DataSetsAgainstHdf4Library, ReadTheValuesPyhdfReadsWholeAndEntryByEntryInAnyOrder) {
    const std::string bytes = ReadBytes(Hdf4File_(file()));
    for (Hdf4File& hdf : OpenBothWays(file(), bytes)) {
        for (const ExpectedSet& want : Expected(file())) {
            const ReadResult<DataSetInfo> set = hdf.FindDataSet(want.name);
            ASSERT_TRUE(set) << set.reason();
            std::vector<std::uint8_t> values(set->ElementCount() * SizeOf(set->type));
            if (!want.unsupportedMethod.empty()) {
                EXPECT_EQ(hdf.ReadSlab(*set, 0, set->dimensions[0], values),
                          "the data set " + want.name + " is compressed with " + want.unsupportedMethod +
                              ", which this reader cannot read");
                continue;
            }
            const std::vector<std::uint8_t> pyhdf =
                AsVector(ReadBytes(Hdf4File_(file() + '.' + want.name + ".values")));
            ASSERT_EQ(hdf.ReadSlab(*set, 0, set->dimensions[0], values), "") << want.name;
            EXPECT_EQ(values, pyhdf) << want.name;

            // Each entry on its own, the last first and then the others in order, as a reader of
            // selected bands goes back and forth.
            const std::uint64_t row = RowBytes(*set);
            std::vector<std::uint32_t> order(set->dimensions[0]);
            for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
            std::rotate(order.rbegin(), order.rbegin() + 1, order.rend());
            for (const std::uint32_t entry : order) {
                std::vector<std::uint8_t> one(static_cast<std::size_t>(row));
                ASSERT_EQ(hdf.ReadSlab(*set, entry, 1, one), "") << want.name << ' ' << entry;
                EXPECT_TRUE(
                    std::equal(one.begin(), one.end(), pyhdf.begin() + static_cast<std::ptrdiff_t>(entry * row)))
                    << want.name << " entry " << entry;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(StorageForms, DataSetsAgainstHdf4Library,
                         ::testing::Values("contiguous", "linked-blocks", "chunked", "deflate", "chunked-deflate",
                                           "unsupported"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// As the engine reads a granule: a band of the emissive data set, its fill value, the metadata.
TEST(Mod021kmLikeFile, GivesABandItsFillValueAndTheMetadata) {
    ReadResult<Hdf4File> file = Hdf4File::Open(testing::HdfFile("reader/modis-like.hdf"));
    ASSERT_TRUE(file) << file.reason();
    Hdf4File hdf = *std::move(file);
    const ReadResult<DataSetInfo> set = hdf.FindDataSet("EV_1KM_Emissive");
    ASSERT_TRUE(set) << set.reason();
    EXPECT_EQ(set->type, NumberType::UInt16);
    EXPECT_EQ(set->dimensions, (std::vector<std::uint32_t>{16, 20, 14}));
    const Attribute* fill = set->FindAttribute("_FillValue");
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->Number(), 65535);
    EXPECT_EQ(fill->Number(1), std::nullopt);
    EXPECT_EQ(set->FindAttribute("units")->Text(), "Watts/m^2/micrometer/steradian");
    std::vector<std::uint16_t> band(20 * 14);
    ASSERT_EQ(hdf.ReadSlab(*set, 15, 1, std::span(reinterpret_cast<std::uint8_t*>(band.data()), band.size() * 2)), "");
    EXPECT_EQ(band, std::vector<std::uint16_t>(20 * 14, 1));
    const ReadResult<std::string> archive = hdf.GlobalAttributeText("ArchiveMetadata.0");
    ASSERT_TRUE(archive) << archive.reason();
    EXPECT_NE(archive->find("EASTBOUNDINGCOORDINATE"), std::string::npos);
}

TEST(DataSetRange, OutsideTheFirstDimensionOrOfAnotherSizeGivesTheReason) {
    ReadResult<Hdf4File> file = Hdf4File::Open(Hdf4File_("contiguous.hdf"));
    ASSERT_TRUE(file) << file.reason();
    Hdf4File hdf = *std::move(file);
    const ReadResult<DataSetInfo> set = hdf.FindDataSet("uint16_3d");
    ASSERT_TRUE(set) << set.reason();
    std::vector<std::uint8_t> band(static_cast<std::size_t>(RowBytes(*set)));
    EXPECT_EQ(hdf.ReadSlab(*set, 3, 1, band), "the data set uint16_3d has no entries 3 to 4 of its first dimension");
    EXPECT_EQ(hdf.ReadSlab(*set, 2, 2, band), "the data set uint16_3d has no entries 2 to 4 of its first dimension");
    EXPECT_EQ(hdf.ReadSlab(*set, 0, 2, band), "the data set uint16_3d gives 572 bytes for 2 entries, not 286");
    EXPECT_EQ(hdf.FindDataSet("EV_1KM_Emissive").reason(), "the data set EV_1KM_Emissive is not in the file");
}

// A file cut short anywhere gives each data set's values whole or a reason, never a read past
// its bytes (the sanitizers watch) and never values other than pyhdf's.
class CutShortFile : public ::testing::TestWithParam<const char*> {};

TEST_P(CutShortFile, GivesTheValuesOrAReason) {
    const std::string file = std::string(GetParam()) + ".hdf";
    const std::string whole = ReadBytes(Hdf4File_(file));
    const std::vector<ExpectedSet> expected = Expected(file);
    int reasons = 0;
    for (std::size_t length = 0; length < whole.size(); length += 97) {
        const std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        ReadResult<Hdf4File> opened = Hdf4File::Open(std::make_unique<MemoryBytes>(bytes));
        if (!opened) {
            EXPECT_NE(opened.reason(), "");
            ++reasons;
            continue;
        }
        Hdf4File hdf = *std::move(opened);
        for (const ExpectedSet& want : expected) {
            const ReadResult<DataSetInfo> set = hdf.FindDataSet(want.name);
            if (!set) {
                EXPECT_NE(set.reason(), "");
                ++reasons;
                continue;
            }
            std::vector<std::uint8_t> values(set->ElementCount() * SizeOf(set->type));
            const std::string reason = hdf.ReadSlab(*set, 0, set->dimensions[0], values);
            if (reason.empty()) {
                EXPECT_EQ(values, AsVector(ReadBytes(Hdf4File_(file + '.' + want.name + ".values"))))
                    << want.name << " cut at " << length;
            } else {
                EXPECT_TRUE(reason.starts_with("the data set " + want.name + ' ')) << reason;
                ++reasons;
            }
        }
    }
    EXPECT_GT(reasons, 0);
}

INSTANTIATE_TEST_SUITE_P(StorageForms, CutShortFile,
                         ::testing::Values("linked-blocks", "chunked", "deflate", "chunked-deflate"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(DamagedFile, CompressedDataThatZlibRefusesGivesTheReasonNamingTheDataSet) {
    std::string bytes = ReadBytes(Hdf4File_("deflate.hdf"));
    // Every zlib stream begins 78 9c at level 6: break each header.
    int broken = 0;
    for (std::size_t at = bytes.find("\x78\x9c"); at != std::string::npos; at = bytes.find("\x78\x9c", at + 2)) {
        bytes[at] = 0;
        ++broken;
    }
    ASSERT_GE(broken, 8);
    const std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    ReadResult<Hdf4File> file = Hdf4File::Open(std::make_unique<MemoryBytes>(copy));
    ASSERT_TRUE(file) << file.reason();
    Hdf4File hdf = *std::move(file);
    const ReadResult<DataSetInfo> set = hdf.FindDataSet("float32_3d");
    ASSERT_TRUE(set) << set.reason();
    std::vector<std::uint8_t> band(static_cast<std::size_t>(RowBytes(*set)));
    EXPECT_EQ(hdf.ReadSlab(*set, 1, 1, band),
              "the data set float32_3d: the compressed data is damaged: incorrect header check");
}

TEST(LyingChunks, ChunksLargerThanTheFileCouldHoldGiveTheReason) {
    std::string bytes = ReadBytes(Hdf4File_("chunked.hdf"));
    // In the chunked header of the first 3-D set: each dimension's split, length and chunk length.
    const std::string dimensions("\0\0\0\x01\0\0\0\x03\0\0\0\x02\0\0\0\x01\0\0\0\x0d\0\0\0\x05", 24);
    const std::size_t at = bytes.find(dimensions);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at + 8, 4, "\x7f\xff\xff\xff");
    bytes.replace(at + 20, 4, "\x7f\xff\xff\xff");
    const std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    ReadResult<Hdf4File> file = Hdf4File::Open(std::make_unique<MemoryBytes>(copy));
    ASSERT_TRUE(file) << file.reason();
    EXPECT_EQ(Hdf4File(*std::move(file)).FindDataSet("uint8_3d").reason(),
              "the data set uint8_3d is chunked, but its chunks claim more values than a file of " +
                  std::to_string(copy.size()) + " bytes can hold");
}

// A data set's vgroup that lists one attribute in place of all its members but its numeric data
// group, as a file could list a large attribute thousands of times: it is read once.
TEST(RepeatedReference, AnAttributeListedManyTimesIsReadOnce) {
    std::string bytes = ReadBytes(Hdf4File_("contiguous.hdf"));
    const std::string name = std::string("\x00\x09", 2) + "uint16_2d" + std::string("\x00\x06", 2) + "Var0.0";
    const std::size_t nameAt = bytes.find(name);
    ASSERT_NE(nameAt, std::string::npos);
    const auto get16 = [&](std::size_t at) {
        return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) << 8 |
                                          static_cast<std::uint8_t>(bytes[at + 1]));
    };
    // The vgroup begins with its count of members, then their tags, then their references.
    std::size_t members = 1;
    while (members < 64 && get16(nameAt - 2 - 4 * members) != members) ++members;
    ASSERT_LT(members, 64u);
    const std::size_t tags = nameAt - 4 * members, references = nameAt - 2 * members;
    std::size_t attribute = 0;
    while (get16(tags + 2 * attribute) != 1962) ++attribute;
    const std::uint16_t reference = get16(references + 2 * attribute);
    for (std::size_t i = 0; i < members; ++i) {
        if (get16(tags + 2 * i) == 720) continue;
        bytes[tags + 2 * i] = '\x07';
        bytes[tags + 2 * i + 1] = '\xaa';
        bytes[references + 2 * i] = static_cast<char>(reference >> 8);
        bytes[references + 2 * i + 1] = static_cast<char>(reference);
    }
    const std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    ReadResult<Hdf4File> file = Hdf4File::Open(std::make_unique<MemoryBytes>(copy));
    ASSERT_TRUE(file) << file.reason();
    Hdf4File hdf = *std::move(file);
    const ReadResult<DataSetInfo> set = hdf.FindDataSet("uint16_2d");
    ASSERT_TRUE(set) << set.reason();
    ASSERT_EQ(set->attributes.size(), 1u);
    EXPECT_EQ(set->attributes[0].name, "_FillValue");
}

}  // namespace
}  // namespace tervanta
