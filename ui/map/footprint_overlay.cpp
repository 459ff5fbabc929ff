#include "ui/map/footprint_overlay.h"

#include <QPainter>
#include <algorithm>

#include "ui/map/footprint_path.h"
#include "ui/map/map_view.h"

namespace tervanta {
namespace {

const QColor kReachingLine(0x15, 0x65, 0xc0);
const QColor kReachingFill(0x15, 0x65, 0xc0, 0x38);
// Dashed, so that a dimmed outline is not taken for a border.
const QColor kDimmedLine(0x50, 0x50, 0x50, 0xc0);
// Without an AOI no granule is told apart: all are drawn alike, neither highlighted nor dimmed.
const QColor kPlainLine(0x15, 0x65, 0xc0, 0xb0);

}  // namespace

void FootprintOverlay::SetGranules(const std::vector<GranuleFootprint>& granules) {
    outlines_.clear();
    withoutFootprint_.clear();
    for (const GranuleFootprint& granule : granules) {
        if (granule.footprint) {
            outlines_.push_back({granule.fileName, *granule.footprint, FootprintPath(*granule.footprint)});
        } else {
            withoutFootprint_ << granule.fileName;
        }
    }
    imageCurrent_ = false;
    SetArea(area_);
}

void FootprintOverlay::SetArea(const std::optional<LonLatBox>& area) {
    if (area.has_value() != area_.has_value()) imageCurrent_ = false;
    area_ = area;
    for (Outline& outline : outlines_) {
        const bool reaches = !area_ || ReachesArea(outline.footprint, *area_);
        if (reaches != outline.reaches) imageCurrent_ = false;
        outline.reaches = reaches;
    }
}

int FootprintOverlay::ReachingCount() const {
    return static_cast<int>(std::ranges::count_if(outlines_, [](const Outline& outline) { return outline.reaches; }));
}

void FootprintOverlay::Paint(QPainter& painter, const MapView& view) const {
    if (outlines_.empty()) return;
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QSize pixels = (view.Size() * ratio).toSize();
    if (!imageCurrent_ || image_.size() != pixels || imageTransform_ != view.Transform()) {
        image_ = QPixmap(pixels);
        image_.setDevicePixelRatio(ratio);
        image_.fill(Qt::transparent);
        QPainter imagePainter(&image_);
        imagePainter.setTransform(view.Transform());
        Render(imagePainter);
        imageTransform_ = view.Transform();
        imageCurrent_ = true;
    }
    painter.drawPixmap(0, 0, image_);
}

void FootprintOverlay::Render(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing, true);
    const auto draw = [&](const Outline& outline, const QColor& line, const QBrush& fill, double width,
                          Qt::PenStyle style = Qt::SolidLine) {
        QPen pen(line, width, style);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.setBrush(fill);
        painter.drawPath(outline.path);
    };
    // The dimmed first, so that the highlighted ones lie on top where they overlap.
    for (const Outline& outline : outlines_) {
        if (!outline.reaches) draw(outline, kDimmedLine, Qt::NoBrush, 1, Qt::DashLine);
    }
    for (const Outline& outline : outlines_) {
        if (outline.reaches) {
            draw(outline, area_ ? kReachingLine : kPlainLine, area_ ? QBrush(kReachingFill) : QBrush(Qt::NoBrush),
                 area_ ? 1.5 : 1);
        }
    }
}

QStringList FootprintOverlay::NamesAt(QPointF lonLat) const {
    QStringList names;
    for (const Outline& outline : outlines_) {
        if (outline.path.contains(lonLat)) names << outline.fileName;
    }
    return names;
}

}  // namespace tervanta
