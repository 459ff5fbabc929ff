#pragma once

// The parallels and meridians, at a spacing that follows the zoom, labelled along the map's top
// and left edges.

#include <QString>

#include "ui/map/map_layer.h"

namespace tervanta {

// 30 degrees for the whole world, finer as the map zooms in (10, 5, 2, 1, 0.5 ... 0.01), so that
// neighbouring lines stay a label's width apart.
double GraticuleStep(double pixelsPerDegree);

// "30°E", "12.5°W", "0°", "180°"; with as many decimals as the step has.
QString LongitudeLabel(double longitude, double step);
// "60°N", "0.25°S", "0°".
QString LatitudeLabel(double latitude, double step);

class GraticuleLayer final : public MapLayer {
public:
    void Paint(QPainter& painter, const MapView& view) const override;
};

}  // namespace tervanta
