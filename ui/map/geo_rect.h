#pragma once

// The area of interest as the map handles it: four numbers in degrees, longitudes -180..180 and
// latitudes -90..90.

#include <QPointF>
#include <QRectF>
#include <QString>

namespace tervanta {

inline constexpr double kWorldWest = -180;
inline constexpr double kWorldEast = 180;
inline constexpr double kWorldSouth = -90;
inline constexpr double kWorldNorth = 90;
// Longitude as x, latitude as y.
inline constexpr QRectF kWorldArea{kWorldWest, kWorldSouth, kWorldEast - kWorldWest, kWorldNorth - kWorldSouth};

struct GeoRect {
    double west = 0;
    double south = 0;
    double east = 0;
    double north = 0;

    bool operator==(const GeoRect&) const = default;
};

// The point, longitude as x and latitude as y, moved to the nearest point of the world.
QPointF ClampedToWorld(QPointF lonLat);

// The rectangle with two opposite corners.
GeoRect RectBetween(QPointF corner, QPointF opposite);

// The rectangle with west <= east and south <= north, cut to the world.
GeoRect NormalizedInWorld(const GeoRect& rect);

// The rectangle moved by the offset, and back inside the world where that took it out, keeping
// its size.
GeoRect MovedInsideWorld(const GeoRect& rect, QPointF offset);

// Rounded to a multiple of step, with no more than 4 decimals.
QPointF RoundedTo(QPointF lonLat, double step);
GeoRect RoundedTo(const GeoRect& rect, double step);

// The step of one pixel's worth of degrees, a power of ten from 0.0001 to 1, so that values
// dragged on the map carry no more decimals than the pointer can place.
double RoundingStep(double degreesPerPixel);

// The shortest text of an angle rounded to 4 decimals: "30", "-12.5", "0.0001".
QString DegreesText(double degrees);

}  // namespace tervanta
