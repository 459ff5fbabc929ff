#pragma once

// Where a granule lies, as its ECS inventory metadata says: the G-ring of "CoreMetadata.0" and
// the bounding rectangle of "ArchiveMetadata.0".

#include "batch/footprint.h"
#include "footprint/odl_text.h"
#include "hdf4/read_result.h"

namespace tervanta {

// GRINGPOINTLONGITUDE and GRINGPOINTLATITUDE of the first polygon that is not an exclusion ring,
// in the order GRINGPOINTSEQUENCENO gives: GROUP = GPOLYGON, OBJECT = GPOLYGONCONTAINER,
// GROUP = GRINGPOINT.
ReadResult<Footprint> GRingFootprint(const OdlNode& coreMetadata);

// Degrees, as the metadata writes them.
struct BoundingCoordinates {
    double west = 0, north = 0, east = 0, south = 0;
};

// NORTHBOUNDINGCOORDINATE, SOUTHBOUNDINGCOORDINATE, EASTBOUNDINGCOORDINATE and
// WESTBOUNDINGCOORDINATE.
ReadResult<BoundingCoordinates> ReadBoundingCoordinates(const OdlNode& archiveMetadata);
// The same, as a footprint.
ReadResult<Footprint> BoundingRectangle(const OdlNode& archiveMetadata);

}  // namespace tervanta
