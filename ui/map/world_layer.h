#pragma once

// Land, coastlines and, lightly, country borders, at the level of detail that suits the zoom.

#include "ui/map/map_layer.h"

namespace tervanta {

struct WorldMap;

class WorldLayer final : public MapLayer {
public:
    explicit WorldLayer(const WorldMap& world) : world_(world) {}
    void Paint(QPainter& painter, const MapView& view) const override;

private:
    const WorldMap& world_;
};

}  // namespace tervanta
