#include "engine/geolocation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tervanta {
namespace {

constexpr double kSemiMajor = 6378137.0;  // WGS 84
constexpr double kFlattening = 1 / 298.257223563;
constexpr double kE2 = kFlattening * (2 - kFlattening);
constexpr double kRadian = std::numbers::pi / 180;

// The 1 km position of fine pixel `fine` when `factor` fine pixels make one, centred on it
// (rows) or starting with it (columns).
double CoarsePosition(double fine, std::uint32_t factor, bool centred) {
    return (fine - (centred ? (factor - 1) / 2.0 : 0.0)) / factor;
}

// A weight of 0 takes a alone, so that an unknown b does not spread to a's pixel.
Ecef Blend(const Ecef& a, const Ecef& b, double w) {
    if (w == 0) return a;
    return {a.x + w * (b.x - a.x), a.y + w * (b.y - a.y), a.z + w * (b.z - a.z)};
}

}  // namespace

Ecef EcefOf(double longitude, double latitude) {
    const double sinLat = std::sin(latitude * kRadian);
    const double cosLat = std::cos(latitude * kRadian);
    const double n = kSemiMajor / std::sqrt(1 - kE2 * sinLat * sinLat);
    return {n * cosLat * std::cos(longitude * kRadian), n * cosLat * std::sin(longitude * kRadian),
            n * (1 - kE2) * sinLat};
}

void LonLatOf(const Ecef& point, double& longitude, double& latitude) {
    longitude = std::atan2(point.y, point.x) / kRadian;
    latitude = std::atan2(point.z, (1 - kE2) * std::hypot(point.x, point.y)) / kRadian;
}

SwathGeolocation::SwathGeolocation(std::vector<float> latitude, std::vector<float> longitude, std::uint32_t rows,
                                   std::uint32_t columns, std::uint32_t factor)
    : latitude_(std::move(latitude)),
      longitude_(std::move(longitude)),
      rows_(rows),
      columns_(columns),
      factor_(factor) {
    // Lagrange's cubic through the four 1 km columns around each position (the first or last
    // four at the edges); weights that are exactly 0 keep an unknown neighbour out.
    const std::uint32_t width = Columns() + 2;
    columnFirst_.resize(width);
    columnWeights_.resize(width);
    for (std::uint32_t i = 0; i < width; ++i) {
        const double fine = i == 0 ? -0.5 : i == width - 1 ? Columns() - 0.5 : i - 1.0;
        const double position = CoarsePosition(fine, factor, false);
        const double first = std::clamp(std::floor(position) - 1, 0.0, static_cast<double>(columns - 4));
        const double t = position - first;
        columnFirst_[i] = static_cast<std::uint32_t>(first);
        columnWeights_[i] = {-(t - 1) * (t - 2) * (t - 3) / 6, t * (t - 2) * (t - 3) / 2, -t * (t - 1) * (t - 3) / 2,
                             t * (t - 1) * (t - 2) / 6};
    }
}

void SwathGeolocation::ExtendedScan(std::uint32_t scan, std::vector<Ecef>& points) const {
    constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();
    std::vector<Ecef> coarse(std::size_t{kDetectorsPerScan} * columns_);
    const std::size_t first = std::size_t{scan} * kDetectorsPerScan * columns_;
    for (std::size_t i = 0; i < coarse.size(); ++i) {
        const float lat = latitude_[first + i];
        coarse[i] = std::abs(lat) <= 90 ? EcefOf(longitude_[first + i], lat) : Ecef{kUnknown, kUnknown, kUnknown};
    }
    const std::size_t width = Columns() + 2;
    points.resize((ScanRows() + 2) * width);
    std::vector<Ecef> alongTrack(columns_);
    for (std::uint32_t row = 0; row < ScanRows() + 2; ++row) {
        const double fine = row == 0 ? -0.5 : row == ScanRows() + 1 ? ScanRows() - 0.5 : row - 1.0;
        const double position = CoarsePosition(fine, factor_, true);
        const double below = std::clamp(std::floor(position), 0.0, kDetectorsPerScan - 2.0);
        const Ecef* lower = &coarse[static_cast<std::size_t>(below) * columns_];
        for (std::uint32_t j = 0; j < columns_; ++j)
            alongTrack[j] = Blend(lower[j], lower[j + columns_], position - below);
        Ecef* out = &points[row * width];
        for (std::size_t column = 0; column < width; ++column) {
            const Ecef* near = &alongTrack[columnFirst_[column]];
            const std::array<double, 4>& w = columnWeights_[column];
            Ecef sum;
            for (int k = 0; k < 4; ++k) {
                if (w[k] == 0) continue;
                sum.x += w[k] * near[k].x;
                sum.y += w[k] * near[k].y;
                sum.z += w[k] * near[k].z;
            }
            out[column] = sum;
        }
    }
}

}  // namespace tervanta
