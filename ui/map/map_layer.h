#pragma once

// One thing the map draws (the world, the graticule), stacked in the order the map holds them.
// Each paints from the view alone, so the map can paint them again whenever the view changes.

class QPainter;

namespace tervanta {

class MapView;

class MapLayer {
public:
    virtual ~MapLayer() = default;
    virtual void Paint(QPainter& painter, const MapView& view) const = 0;
};

}  // namespace tervanta
