#include "ui/map/map_view.h"

#include <algorithm>

#include "ui/map/geo_rect.h"

namespace tervanta {
namespace {

double KeptInRange(double center, double halfView, double low, double high) {
    if (high - low <= 2 * halfView) return (low + high) / 2;
    return std::clamp(center, low + halfView, high - halfView);
}

}  // namespace

void MapView::SetSize(QSizeF pixels) {
    size_ = pixels.expandedTo({1, 1});
    KeepWorldInView();
}

double MapView::PixelsPerDegree() const {
    return zoom_ * std::min(size_.width() / kWorldArea.width(), size_.height() / kWorldArea.height());
}

QTransform MapView::Transform() const {
    const double scale = PixelsPerDegree();
    // Latitude grows upwards, pixel rows downwards.
    return QTransform(scale, 0, 0, -scale, size_.width() / 2 - center_.x() * scale,
                      size_.height() / 2 + center_.y() * scale);
}

QPointF MapView::ToLonLat(QPointF pixel) const { return Transform().inverted().map(pixel); }

QRectF MapView::VisibleArea() const {
    const QRectF area = Transform().inverted().mapRect(QRectF(QPointF(0, 0), size_));
    return area.intersected(kWorldArea);
}

void MapView::ZoomAbout(QPointF pixel, double factor) {
    const QPointF anchor = ToLonLat(pixel);
    zoom_ = std::clamp(zoom_ * factor, 1.0, kClosestZoom);
    const QPointF drift = anchor - ToLonLat(pixel);
    center_ += drift;
    KeepWorldInView();
}

void MapView::PanBy(QPointF pixels) {
    const double scale = PixelsPerDegree();
    center_ -= QPointF(pixels.x() / scale, -pixels.y() / scale);
    KeepWorldInView();
}

void MapView::ShowWorld() {
    zoom_ = 1;
    center_ = {0, 0};
}

void MapView::KeepWorldInView() {
    const double scale = PixelsPerDegree();
    center_ = {KeptInRange(center_.x(), size_.width() / 2 / scale, kWorldWest, kWorldEast),
               KeptInRange(center_.y(), size_.height() / 2 / scale, kWorldSouth, kWorldNorth)};
}

}  // namespace tervanta
