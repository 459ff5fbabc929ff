#include "engine/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "synthetic_swath.h"

namespace tervanta {
namespace {

double SquaredDistance(const Ecef& a, const Ecef& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
}

struct ResamplingCase {
    const char* name;
    std::uint32_t factor;
    double firstScanAngle;  // nadir, or the swath's edge, where nearly every point is in two scans
    std::uint32_t columns;  // 1 km columns
    ProjectionKind kind;
    double pixelSize;
};

class ResamplerTest : public testing::TestWithParam<ResamplingCase> {};

// Against a brute force over every input pixel: the same input pixel (or one as near, to the
// geolocation's precision) for at least 99.9% of the covered output pixels, and every output pixel covered whose
// nearest input pixel lies inside the swath (not on its outermost ring), and none far from it.
TEST_P(ResamplerTest, PicksTheInputPixelNearestOnTheGround) {
    const ResamplingCase& c = GetParam();
    SyntheticSwath swath;
    swath.firstScanAngle = c.firstScanAngle;
    swath.columns = c.columns;
    const SwathGeolocation geolocation = swath.Geolocation(c.factor);
    std::array<double, 15> parameters{0, 0, 52, 64, 45, 0, 8500000, 0};
    const MapProjection projection = *MapProjection::Create(c.kind, parameters);

    std::vector<Ecef> inputs;
    double west = 180, east = -180, south = 90, north = -90;
    const std::uint32_t rows = swath.scans * geolocation.ScanRows();
    for (std::uint32_t row = 0; row < rows; ++row) {
        for (std::uint32_t column = 0; column < geolocation.Columns(); ++column) {
            inputs.push_back(swath.PixelCentre(c.factor, row, column));
            double lon = 0, lat = 0;
            LonLatOf(inputs.back(), lon, lat);
            west = std::min(west, lon), east = std::max(east, lon), south = std::min(south, lat),
            north = std::max(north, lat);
        }
    }
    const double margin = 0.1;
    const RasterGrid grid =
        GridOver(projection, {west - margin, north + margin, east + margin, south - margin}, c.pixelSize);
    std::vector<std::uint32_t> map;
    SwathResampler(geolocation, projection, grid, 4).MapRows(0, grid.height, map);
    ASSERT_EQ(map.size(), std::size_t{grid.width} * grid.height);

    std::size_t covered = 0, right = 0, missed = 0, outside = 0;
    for (std::uint32_t j = 0; j < grid.height; ++j) {
        for (std::uint32_t i = 0; i < grid.width; ++i) {
            const MapPoint lonLat = projection.Inverse(grid.originX + (i + 0.5) * grid.pixelSize,
                                                       grid.originY - (j + 0.5) * grid.pixelSize);
            const Ecef centre = EcefOf(lonLat.x, lonLat.y);
            std::size_t nearest = 0;
            double best = std::numeric_limits<double>::infinity();
            for (std::size_t k = 0; k < inputs.size(); ++k) {
                const double d = SquaredDistance(centre, inputs[k]);
                if (d < best) best = d, nearest = k;
            }
            const std::uint32_t row = static_cast<std::uint32_t>(nearest / geolocation.Columns());
            const std::uint32_t column = static_cast<std::uint32_t>(nearest % geolocation.Columns());
            const bool inside = row > 0 && row + 1 < rows && column > 0 && column + 1 < geolocation.Columns();
            const std::uint32_t chosen = map[std::size_t{j} * grid.width + i];
            if (chosen == kNoInput) {
                missed += inside;
                continue;
            }
            ++covered;
            // The geolocation holds float32 degrees, good to about 0.3 m: a pixel that close to
            // the nearest one is a tie.
            right += std::sqrt(SquaredDistance(centre, inputs[chosen])) - std::sqrt(best) < 0.5;
            // Far beyond the swath: more than 5 km from any pixel centre.
            outside += best > 5000.0 * 5000.0;
        }
    }
    ASSERT_GT(covered, 1000u);
    EXPECT_GE(static_cast<double>(right) / covered, 0.999) << right << " of " << covered;
    EXPECT_EQ(missed, 0u);
    EXPECT_EQ(outside, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Geometries, ResamplerTest,
    testing::Values(ResamplingCase{"Nadir1kmGeographic", 1, -3.0, 70, ProjectionKind::Geographic, 0.008},
                    ResamplingCase{"BowTie1kmGeographic", 1, 49.0, 70, ProjectionKind::Geographic, 0.008},
                    ResamplingCase{"BowTie1kmAlbers", 1, 49.0, 70, ProjectionKind::Albers, 1000},
                    ResamplingCase{"BowTie500mSinusoidal", 2, 51.0, 24, ProjectionKind::Sinusoidal, 500},
                    ResamplingCase{"Nadir250mAlbers", 4, -0.5, 12, ProjectionKind::Albers, 250},
                    ResamplingCase{"BowTie250mGeographic", 4, 52.0, 12, ProjectionKind::Geographic, 0.002}),
    [](const testing::TestParamInfo<ResamplingCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tervanta
