#pragma once

// A small swath with MODIS's scan geometry: scans of 10 detectors of 1 km at nadir, 10 km apart
// along track, a mirror stepping 55 / 676.5 degrees a 1 km column from 705 km up. Pixels grow with
// the slant range toward the edges, so consecutive scans overlap there as MODIS's do (the
// bow-tie). Any position in the swath can be asked for, so finer pixels have an exact truth.

#include <cstdint>
#include <vector>

#include "engine/geolocation.h"

namespace tervanta {

struct SyntheticSwath {
    std::uint32_t scans = 3;
    std::uint32_t columns = 40;            // 1 km columns
    double firstScanAngle = -1.6;          // degrees, of 1 km column 0
    double longitude = 30, latitude = 50;  // where the swath's first scan starts at nadir

    // The position of a point at 1 km row `row` (within the whole swath, fractional rows
    // allowed within a scan) and 1 km column `column`.
    Ecef Position(std::uint32_t scan, double rowInScan, double column) const;
    // 1 km latitudes and longitudes as a geolocation file holds them.
    SwathGeolocation Geolocation(std::uint32_t factor) const;
    // The centre of pixel (row, column) of data `factor` times finer than 1 km.
    Ecef PixelCentre(std::uint32_t factor, std::uint32_t row, std::uint32_t column) const;
};

}  // namespace tervanta
