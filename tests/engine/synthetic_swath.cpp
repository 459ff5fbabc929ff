#include "synthetic_swath.h"

#include <cmath>
#include <numbers>

namespace tervanta {
namespace {

constexpr double kRadian = std::numbers::pi / 180;
constexpr double kEarthKm = 6371.0;
constexpr double kHeightKm = 705.0;
constexpr double kColumnAngle = 55 / 676.5;  // degrees
constexpr double kKmPerDegree = kEarthKm * kRadian;

}  // namespace

Ecef SyntheticSwath::Position(std::uint32_t scan, double rowInScan, double column) const {
    const double theta = (firstScanAngle + column * kColumnAngle) * kRadian;
    // The angle at the Earth's centre between nadir and the line of sight's ground point.
    const double beta = std::asin((kEarthKm + kHeightKm) / kEarthKm * std::sin(theta)) - theta;
    const double slant = std::abs(theta) < 1e-12 ? kHeightKm : kEarthKm * std::sin(beta) / std::sin(theta);
    const double alongScan = kEarthKm * beta;
    const double alongTrack = scan * 10.0 + (rowInScan - 4.5) * slant / kHeightKm;
    const double lat = latitude + alongTrack / kKmPerDegree;
    const double lon = longitude + alongScan / (kKmPerDegree * std::cos(lat * kRadian));
    return EcefOf(lon, lat);
}

SwathGeolocation SyntheticSwath::Geolocation(std::uint32_t factor) const {
    std::vector<float> lat, lon;
    for (std::uint32_t scan = 0; scan < scans; ++scan) {
        for (std::uint32_t row = 0; row < kDetectorsPerScan; ++row) {
            for (std::uint32_t column = 0; column < columns; ++column) {
                double longitude = 0, latitude = 0;
                LonLatOf(Position(scan, row, column), longitude, latitude);
                lat.push_back(static_cast<float>(latitude));
                lon.push_back(static_cast<float>(longitude));
            }
        }
    }
    return SwathGeolocation(std::move(lat), std::move(lon), scans * kDetectorsPerScan, columns, factor);
}

Ecef SyntheticSwath::PixelCentre(std::uint32_t factor, std::uint32_t row, std::uint32_t column) const {
    const std::uint32_t scanRows = kDetectorsPerScan * factor;
    const double offset = (factor - 1) / 2.0;
    return Position(row / scanRows, (row % scanRows - offset) / factor, static_cast<double>(column) / factor);
}

}  // namespace tervanta
