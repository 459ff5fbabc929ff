#pragma once

// The grid an output is written on: for a longitude/latitude box, a projection and a pixel size,
// the same width, height and origin as swath2grid gives.

#include "engine/geotiff_writer.h"
#include "engine/projection.h"
#include "engine/swath_parameters.h"

namespace tervanta {

// Geographic: origin (west, north), sides (east - west) / size and (north - south) / size
// rounded to nearest. Albers and sinusoidal: the bounding box of 6 equally spaced points on each
// edge of the box, projected, with its sides / size rounded to nearest. A box whose east is less
// than its west crosses the antimeridian.
RasterGrid GridOver(const MapProjection& projection, const LonLatBox& box, double pixelSize);

}  // namespace tervanta
