#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/geotiff_writer.h"

namespace tervanta {

// The contents of the three GeoTIFF tags that carry the GeoKeys: the key directory, the doubles and
// the texts that its entries point into.
struct GeoKeyTags {
    std::vector<std::uint16_t> directory;  // GeoKeyDirectoryTag
    std::vector<double> doubles;           // GeoDoubleParamsTag, empty when no key needs one
    std::string ascii;                     // GeoAsciiParamsTag, '|' after each text
};

// The GeoKeys of a raster in `crs` whose pixels are areas (the tiepoint at a pixel's outer corner).
GeoKeyTags GeoKeysOf(const GridCrs& crs);

}  // namespace tervanta
