#include "ui/map/footprint_path.h"

#include <QPolygonF>
#include <QtMath>
#include <array>
#include <cmath>

namespace tervanta {
namespace {

// Points along each edge: enough that a great circle across a whole granule bends smoothly.
constexpr int kStepsPerEdge = 16;

using Vector = std::array<double, 3>;

Vector ToVector(const LonLat& point) {
    const double lon = qDegreesToRadians(point.longitude);
    const double lat = qDegreesToRadians(point.latitude);
    return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

LonLat ToLonLat(const Vector& v) {
    return {qRadiansToDegrees(std::atan2(v[1], v[0])), qRadiansToDegrees(std::atan2(v[2], std::hypot(v[0], v[1])))};
}

// The point a fraction t of the way from a to b along the great circle between them.
LonLat AlongGreatCircle(const LonLat& a, const LonLat& b, double t) {
    const Vector p = ToVector(a);
    const Vector q = ToVector(b);
    const double angle = std::acos(std::clamp(p[0] * q[0] + p[1] * q[1] + p[2] * q[2], -1.0, 1.0));
    // Corners this close need no bending; opposite ones have no one great circle between them.
    if (angle < 1e-9 || std::sin(angle) < 1e-9)
        return {a.longitude + t * (b.longitude - a.longitude), a.latitude + t * (b.latitude - a.latitude)};
    const double wa = std::sin((1 - t) * angle) / std::sin(angle);
    const double wb = std::sin(t * angle) / std::sin(angle);
    return ToLonLat({wa * p[0] + wb * q[0], wa * p[1] + wb * q[1], wa * p[2] + wb * q[2]});
}

// The longitude difference taken the short way round, in -180..180.
double Wrapped(double degrees) { return std::remainder(degrees, 360.0); }

}  // namespace

QPainterPath FootprintPath(const Footprint& footprint) {
    const std::vector<LonLat>& corners = footprint.outline;
    QPainterPath path;
    if (corners.size() < 3) return path;
    QPolygonF polygon;
    double longitude = corners.front().longitude;
    const auto add = [&](const LonLat& point) {
        if (!polygon.isEmpty()) longitude += Wrapped(point.longitude - longitude);
        polygon << QPointF(longitude, point.latitude);
    };
    double latitudeSum = 0;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const LonLat& from = corners[i];
        const LonLat& to = corners[(i + 1) % corners.size()];
        latitudeSum += from.latitude;
        for (int step = 0; step < kStepsPerEdge; ++step) {
            const double t = static_cast<double>(step) / kStepsPerEdge;
            if (footprint.edges == Footprint::Edges::GreatCircles) {
                add(AlongGreatCircle(from, to, t));
            } else {
                add({from.longitude + t * Wrapped(to.longitude - from.longitude),
                     from.latitude + t * (to.latitude - from.latitude)});
            }
        }
    }
    // Round a pole the outline comes back a whole world east or west of where it began.
    const double end = longitude + Wrapped(corners.front().longitude - longitude);
    if (std::abs(end - polygon.front().x()) > 180) {
        const double pole = latitudeSum >= 0 ? 90 : -90;
        polygon << QPointF(end, pole) << QPointF(polygon.front().x(), pole);
    }
    polygon << polygon.front();
    const QRectF bounds = polygon.boundingRect();
    for (const double shift : {-360.0, 0.0, 360.0}) {
        if (bounds.right() + shift < -180 || bounds.left() + shift > 180) continue;
        path.addPolygon(polygon.translated(shift, 0));
        path.closeSubpath();
    }
    return path;
}

}  // namespace tervanta
