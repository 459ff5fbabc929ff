#pragma once

// What one reprojection reads: the selected bands of the granule's data set, whole, with their
// type and fill value, the 1 km geolocation of its MOD03 and the granule's bounding coordinates.
// The bands are read apart, so that they can be read while the geometry is worked out.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/geolocation.h"
#include "engine/geotiff_writer.h"
#include "engine/swath_parameters.h"
#include "hdf4/hdf4_file.h"

namespace tervanta {

struct SwathInput {
    SampleType type = SampleType::UInt16;
    std::vector<int> bands;  // zero-based bands of the data set read, in order; empty for a 2-D set
    std::uint32_t rows = 0, columns = 0;
    std::vector<std::uint8_t> samples;  // band after band, rows x columns each, this machine's byte order;
                                        // empty until ReadSwathBands
    double fill = 0;                    // the data set's _FillValue, 0 without one
    std::optional<SwathGeolocation> geolocation;
    std::uint32_t factor = 1;              // 1, 2 or 4 pixels a 1 km pixel, each way
    std::optional<LonLatBox> boundingBox;  // from the granule's metadata, when it has one
    std::string boundingBoxProblem;        // why it has none
    DataSetInfo dataSet;
};

// The input but its samples, or the reason naming the file and what is wrong with it; the
// geolocation's latitudes and longitudes side by side when `threads` is more than 1.
struct InputReading {
    std::optional<SwathInput> input;
    std::string error;
};
InputReading ReadSwathInput(const SwathParameters& parameters, unsigned threads);

// How many of `threads` threads can share reading the input's bands: one for a data set stored as
// one compressed stream, which a second reader would inflate again from its start; else a band each.
unsigned BandReaders(const SwathInput& input, unsigned threads);

// The input's samples, read by up to BandReaders(input, threads) threads, each through a reader
// of its own; empty on success, else the reason naming the file.
std::string ReadSwathBands(const SwathParameters& parameters, SwathInput& input, unsigned threads);

}  // namespace tervanta
