#include "ui/map/world_layer.h"

#include <QPainter>

#include "ui/map/geo_rect.h"
#include "ui/map/map_view.h"
#include "ui/map/world_map.h"

namespace tervanta {
namespace {

const QColor kSea(0xd4, 0xe4, 0xf0);
const QColor kLand(0xf1, 0xec, 0xdc);
const QColor kCoast(0x6f, 0x7f, 0x8c);
const QColor kBorder(0xb4, 0xa8, 0x94);

QPen HairlinePen(const QColor& color) {
    QPen pen(color, 1);
    pen.setCosmetic(true);
    return pen;
}

// Unlike QRectF::intersects, true for the flat box of a border that runs along a parallel or a
// meridian.
bool Overlaps(const QRectF& a, const QRectF& b) {
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

}  // namespace

void WorldLayer::Paint(QPainter& painter, const MapView& view) const {
    const MapLevel* level = world_.LevelFor(view.PixelsPerDegree());
    if (level == nullptr) return;
    const QRectF visible = view.VisibleArea();
    painter.save();
    painter.setTransform(view.Transform(), true);

    // Filled without antialiasing, the cells meet without seams; the antialiased coast drawn over
    // them smooths their edges.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(kWorldArea, kSea);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kLand);
    for (const MapCell& cell : level->cells) {
        if (Overlaps(cell.area, visible)) painter.drawPath(cell.land);
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(HairlinePen(kBorder));
    for (const MapBorder& border : level->borders) {
        if (Overlaps(border.area, visible)) painter.drawPath(border.line);
    }
    painter.setPen(HairlinePen(kCoast));
    for (const MapCell& cell : level->cells) {
        if (Overlaps(cell.area, visible)) painter.drawPath(cell.coast);
    }
    painter.restore();
}

}  // namespace tervanta
