#include "engine/output_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tervanta {
namespace {

constexpr int kEdgeSteps = 5;  // 6 points an edge

std::uint32_t Pixels(double side, double pixelSize) {
    return static_cast<std::uint32_t>(std::max(0.0, std::round(side / pixelSize)));
}

}  // namespace

RasterGrid GridOver(const MapProjection& projection, const LonLatBox& box, double pixelSize) {
    const double east = box.east < box.west ? box.east + 360 : box.east;
    if (projection.Kind() == ProjectionKind::Geographic) {
        return {Pixels(east - box.west, pixelSize), Pixels(box.north - box.south, pixelSize), box.west, box.north,
                pixelSize};
    }
    double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
    const auto take = [&](double longitude, double latitude) {
        const MapPoint p = projection.Forward(longitude, latitude);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    };
    for (int step = 0; step <= kEdgeSteps; ++step) {
        const double f = step * 0.2;
        const double longitude = box.west + f * (east - box.west);
        const double latitude = box.south + f * (box.north - box.south);
        take(longitude, box.north);
        take(longitude, box.south);
        take(box.west, latitude);
        take(east, latitude);
    }
    return {Pixels(maxX - minX, pixelSize), Pixels(maxY - minY, pixelSize), minX, maxY, pixelSize};
}

}  // namespace tervanta
