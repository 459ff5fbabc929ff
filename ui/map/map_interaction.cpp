#include "ui/map/map_interaction.h"

#include <QApplication>
#include <QRectF>
#include <cmath>

#include "ui/map/map_view.h"

namespace tervanta {
namespace {

enum Side { kWest = 1, kEast = 2, kSouth = 4, kNorth = 8, kAllSides = 15 };
// How close to an edge, in pixels, a press grabs it.
constexpr double kGripPixels = 5;

QRectF PixelRect(const GeoRect& aoi, const MapView& view) {
    return QRectF(view.ToPixel({aoi.west, aoi.north}), view.ToPixel({aoi.east, aoi.south})).normalized();
}

Qt::CursorShape CursorFor(int sides) {
    switch (sides) {
        case 0:
            return Qt::CrossCursor;
        case kAllSides:
            return Qt::SizeAllCursor;
        case kWest:
        case kEast:
            return Qt::SizeHorCursor;
        case kNorth:
        case kSouth:
            return Qt::SizeVerCursor;
        case kNorth | kWest:
        case kSouth | kEast:
            return Qt::SizeFDiagCursor;
        default:
            return Qt::SizeBDiagCursor;
    }
}

double StepOf(const MapView& view) { return RoundingStep(1 / view.PixelsPerDegree()); }

}  // namespace

int MapInteraction::GrippedSides(QPointF pixel, const MapView& view, const std::optional<GeoRect>& aoi) const {
    if (!aoi) return 0;
    const QRectF rect = PixelRect(*aoi, view);
    if (!rect.adjusted(-kGripPixels, -kGripPixels, kGripPixels, kGripPixels).contains(pixel)) return 0;
    // On a rectangle narrower than two grips, the nearer edge wins.
    int sides = 0;
    const double west = std::abs(pixel.x() - rect.left());
    const double east = std::abs(pixel.x() - rect.right());
    if (std::min(west, east) <= kGripPixels) sides |= west < east ? kWest : kEast;
    const double north = std::abs(pixel.y() - rect.top());
    const double south = std::abs(pixel.y() - rect.bottom());
    if (std::min(north, south) <= kGripPixels) sides |= north < south ? kNorth : kSouth;
    return sides == 0 ? kAllSides : sides;
}

Qt::CursorShape MapInteraction::CursorAt(QPointF pixel, const MapView& view, const std::optional<GeoRect>& aoi) const {
    switch (gesture_) {
        case Gesture::None:
            return CursorFor(GrippedSides(pixel, view, aoi));
        case Gesture::Panning:
            return Qt::ClosedHandCursor;
        case Gesture::Drawing:
            return Qt::CrossCursor;
        case Gesture::Moving:
        case Gesture::Resizing:
            return CursorFor(sides_);
    }
    return Qt::ArrowCursor;
}

void MapInteraction::Press(Qt::MouseButton button, QPointF pixel, const MapView& view,
                           const std::optional<GeoRect>& aoi) {
    if (gesture_ != Gesture::None) return;
    if (button == Qt::LeftButton) {
        sides_ = GrippedSides(pixel, view, aoi);
        gesture_ = sides_ == 0 ? Gesture::Drawing : sides_ == kAllSides ? Gesture::Moving : Gesture::Resizing;
        if (aoi) startAoi_ = *aoi;
    } else if (button == Qt::RightButton || button == Qt::MiddleButton) {
        gesture_ = Gesture::Panning;
    } else {
        return;
    }
    button_ = button;
    started_ = false;
    pressPixel_ = lastPixel_ = pixel;
    pressLonLat_ = view.ToLonLat(pixel);
}

std::optional<GeoRect> MapInteraction::Drag(QPointF pixel, MapView& view) {
    if (gesture_ == Gesture::None) return std::nullopt;
    if (!started_) {
        if ((pixel - pressPixel_).manhattanLength() < QApplication::startDragDistance()) return std::nullopt;
        started_ = true;
    }
    const QPointF lonLat = view.ToLonLat(pixel);
    const double step = StepOf(view);
    switch (gesture_) {
        case Gesture::Panning:
            view.PanBy(pixel - lastPixel_);
            lastPixel_ = pixel;
            return std::nullopt;
        case Gesture::Drawing:
            return RoundedTo(RectBetween(ClampedToWorld(pressLonLat_), ClampedToWorld(lonLat)), step);
        case Gesture::Moving:
            return RoundedTo(MovedInsideWorld(startAoi_, lonLat - pressLonLat_), step);
        case Gesture::Resizing: {
            GeoRect resized = startAoi_;
            const QPointF edge = ClampedToWorld(lonLat);
            if (sides_ & kWest) resized.west = edge.x();
            if (sides_ & kEast) resized.east = edge.x();
            if (sides_ & kSouth) resized.south = edge.y();
            if (sides_ & kNorth) resized.north = edge.y();
            return RoundedTo(NormalizedInWorld(resized), step);
        }
        case Gesture::None:
            break;
    }
    return std::nullopt;
}

void MapInteraction::Release(Qt::MouseButton button) {
    if (button == button_) gesture_ = Gesture::None;
}

}  // namespace tervanta
