#pragma once

// What the mouse does on the map, one gesture at a time: a left press outside the area of
// interest draws a new one, inside it moves it, on an edge or a corner resizes it; the right or
// middle button pans. Everything is worked out with the map's view, so what the pointer grabs is
// what the map drew under it.

#include <QPointF>
#include <Qt>
#include <optional>

#include "ui/map/geo_rect.h"

namespace tervanta {

class MapView;

class MapInteraction {
public:
    enum class Gesture { None, Drawing, Moving, Resizing, Panning };

    Gesture Current() const { return gesture_; }

    // The cursor that tells what a left press at the pixel would start, or shows the gesture
    // under way.
    Qt::CursorShape CursorAt(QPointF pixel, const MapView& view, const std::optional<GeoRect>& aoi) const;

    // Starts a gesture, unless one is under way.
    void Press(Qt::MouseButton button, QPointF pixel, const MapView& view, const std::optional<GeoRect>& aoi);
    // Follows the pointer. Panning moves the view; the other gestures answer the area of interest
    // they make, rounded to the zoom's step and inside the world. A gesture starts only once the
    // pointer has moved the drag distance, so a click changes nothing.
    std::optional<GeoRect> Drag(QPointF pixel, MapView& view);
    void Release(Qt::MouseButton button);

private:
    // Which sides of the area of interest a press at the pixel grabs; all four when inside it,
    // none when outside.
    int GrippedSides(QPointF pixel, const MapView& view, const std::optional<GeoRect>& aoi) const;

    Gesture gesture_ = Gesture::None;
    Qt::MouseButton button_ = Qt::NoButton;
    int sides_ = 0;
    bool started_ = false;
    QPointF pressPixel_;
    QPointF lastPixel_;
    QPointF pressLonLat_;
    GeoRect startAoi_;
};

}  // namespace tervanta
