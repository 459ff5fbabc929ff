#include "ui/map/geo_rect.h"

#include <algorithm>
#include <cmath>

namespace tervanta {
namespace {

constexpr int kMostDecimals = 4;

double RoundedTo(double value, double step) {
    // Rounding through the number of steps keeps 0.1 * 303 from becoming 30.300000000000004.
    const double steps = std::round(value / step);
    const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step))), 0, kMostDecimals);
    const double scale = std::pow(10.0, decimals);
    return std::round(steps * step * scale) / scale;
}

double ShiftIntoRange(double low, double high, double rangeLow, double rangeHigh) {
    if (low < rangeLow) return rangeLow - low;
    if (high > rangeHigh) return rangeHigh - high;
    return 0;
}

}  // namespace

QPointF ClampedToWorld(QPointF lonLat) {
    return {std::clamp(lonLat.x(), kWorldWest, kWorldEast), std::clamp(lonLat.y(), kWorldSouth, kWorldNorth)};
}

GeoRect RectBetween(QPointF corner, QPointF opposite) {
    return {std::min(corner.x(), opposite.x()), std::min(corner.y(), opposite.y()), std::max(corner.x(), opposite.x()),
            std::max(corner.y(), opposite.y())};
}

GeoRect NormalizedInWorld(const GeoRect& rect) {
    return RectBetween(ClampedToWorld({rect.west, rect.south}), ClampedToWorld({rect.east, rect.north}));
}

GeoRect MovedInsideWorld(const GeoRect& rect, QPointF offset) {
    GeoRect moved{rect.west + offset.x(), rect.south + offset.y(), rect.east + offset.x(), rect.north + offset.y()};
    const double dx = ShiftIntoRange(moved.west, moved.east, kWorldWest, kWorldEast);
    const double dy = ShiftIntoRange(moved.south, moved.north, kWorldSouth, kWorldNorth);
    return NormalizedInWorld({moved.west + dx, moved.south + dy, moved.east + dx, moved.north + dy});
}

QPointF RoundedTo(QPointF lonLat, double step) { return {RoundedTo(lonLat.x(), step), RoundedTo(lonLat.y(), step)}; }

GeoRect RoundedTo(const GeoRect& rect, double step) {
    return {RoundedTo(rect.west, step), RoundedTo(rect.south, step), RoundedTo(rect.east, step),
            RoundedTo(rect.north, step)};
}

double RoundingStep(double degreesPerPixel) {
    const double exponent = std::clamp(std::floor(std::log10(degreesPerPixel)), -double{kMostDecimals}, 0.0);
    return std::pow(10.0, exponent);
}

QString DegreesText(double degrees) {
    QString text = QString::number(degrees, 'f', kMostDecimals);
    while (text.endsWith('0')) text.chop(1);
    if (text.endsWith('.')) text.chop(1);
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

}  // namespace tervanta
