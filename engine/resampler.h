#pragma once

// Which input pixel each output pixel takes: the one whose centre lies nearest on the ground to
// the output pixel's centre, among the pixels of every scan whose footprint covers that centre.
// Found once per granule and shared by every band. Knows neither HDF nor GeoTIFF.

#include <cstdint>
#include <vector>

#include "engine/geolocation.h"
#include "engine/output_grid.h"
#include "engine/projection.h"

namespace tervanta {

// An output pixel that no scan covers.
constexpr std::uint32_t kNoInput = 0xFFFFFFFF;

class SwathResampler {
public:
    SwathResampler(const SwathGeolocation& geolocation, const MapProjection& projection, const RasterGrid& grid,
                   unsigned threads);

    // For output rows firstRow to firstRow + rows - 1, row-major, the index of each pixel's input
    // pixel in the swath (row * columns + column, rows counted over every scan), or kNoInput.
    void MapRows(std::uint32_t firstRow, std::uint32_t rows, std::vector<std::uint32_t>& inputIndex) const;

private:
    struct ScanRange {
        double top = 0, bottom = 0;  // output rows the scan's footprint spans
    };
    struct ScanBuffers;
    void ProjectScan(std::uint32_t scan, ScanBuffers& buffers) const;
    void MapScan(std::uint32_t scan, std::uint32_t firstRow, std::uint32_t rows, ScanBuffers& buffers,
                 std::vector<std::uint64_t>& nearest) const;

    const SwathGeolocation& geolocation_;
    const MapProjection& projection_;
    RasterGrid grid_;
    unsigned threads_;
    std::vector<ScanRange> scanRanges_;
};

}  // namespace tervanta
