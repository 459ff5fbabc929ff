#include "ui/map/graticule_layer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/map/geo_rect.h"
#include "ui/map/map_view.h"

namespace tervanta {
namespace {

constexpr double kSteps[] = {30, 10, 5, 2, 1, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01};
constexpr double kLeastGapPixels = 70;
constexpr double kLabelMargin = 3;
// Opaque, as are the world's colours: this Qt hands the blending of every batch of translucent
// spans to a thread pool, which costs a thin line across the map about a third of a millisecond.
const QColor kLine(0xb3, 0xc0, 0xcc);
const QColor kLabel(0x2e, 0x3b, 0x48);
const QColor kLabelBackground(0xff, 0xff, 0xff, 0xb8);

int DecimalsOf(double step) { return std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9))); }

QString AngleLabel(double angle, double step, QChar positive, QChar negative) {
    const QString number = QString::number(std::abs(angle), 'f', DecimalsOf(step));
    if (std::abs(angle) < step / 2) return number + QChar(0x00b0);
    return number + QChar(0x00b0) + (angle > 0 ? positive : negative);
}

// The multiples of step from low to high.
template <typename Draw>
void ForEachLine(double low, double high, double step, Draw draw) {
    for (double index = std::ceil(low / step); index * step <= high; ++index) draw(index * step);
}

// Labels sit on a pale box, readable over land and sea alike.
QRectF LabelBox(const QFontMetricsF& metrics, const QString& text) {
    return QRectF(0, 0, metrics.horizontalAdvance(text) + 2 * kLabelMargin, metrics.height());
}

void DrawLabel(QPainter& painter, const QString& text, const QRectF& box) {
    painter.fillRect(box, kLabelBackground);
    painter.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

double GraticuleStep(double pixelsPerDegree) {
    double chosen = kSteps[0];
    for (double step : kSteps) {
        if (step * pixelsPerDegree < kLeastGapPixels) break;
        chosen = step;
    }
    return chosen;
}

QString LongitudeLabel(double longitude, double step) {
    if (std::abs(std::abs(longitude) - kWorldEast) < step / 2) return QStringLiteral("180") + QChar(0x00b0);
    return AngleLabel(longitude, step, 'E', 'W');
}

QString LatitudeLabel(double latitude, double step) { return AngleLabel(latitude, step, 'N', 'S'); }

void GraticuleLayer::Paint(QPainter& painter, const MapView& view) const {
    const double step = GraticuleStep(view.PixelsPerDegree());
    const QRectF area = view.VisibleArea();
    const QRectF world = view.Transform().mapRect(kWorldArea);
    const QRectF shown = world.intersected(QRectF(QPointF(0, 0), view.Size()));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(kLine);
    ForEachLine(area.left(), area.right(), step, [&](double longitude) {
        const double x = view.ToPixel({longitude, 0}).x();
        painter.drawLine(QPointF(x, shown.top()), QPointF(x, shown.bottom()));
    });
    ForEachLine(area.top(), area.bottom(), step, [&](double latitude) {
        const double y = view.ToPixel({0, latitude}).y();
        painter.drawLine(QPointF(shown.left(), y), QPointF(shown.right(), y));
    });

    // Longitudes along the top, latitudes down the left, each row of labels keeping clear of
    // the other's corner.
    painter.setPen(kLabel);
    const QFontMetricsF metrics(painter.font());
    const double rowBottom = shown.top() + kLabelMargin + metrics.height();
    // As wide as the widest latitude label at this step.
    const double columnRight = shown.left() + kLabelMargin + LabelBox(metrics, LatitudeLabel(-88.88, step)).width();
    ForEachLine(area.left(), area.right(), step, [&](double longitude) {
        const QString text = LongitudeLabel(longitude, step);
        QRectF box = LabelBox(metrics, text);
        box.moveCenter({view.ToPixel({longitude, 0}).x(), shown.top() + kLabelMargin + box.height() / 2});
        if (box.left() > columnRight && box.right() < shown.right()) DrawLabel(painter, text, box);
    });
    ForEachLine(area.top(), area.bottom(), step, [&](double latitude) {
        const QString text = LatitudeLabel(latitude, step);
        QRectF box = LabelBox(metrics, text);
        box.moveTopLeft({shown.left() + kLabelMargin, view.ToPixel({0, latitude}).y() - box.height() / 2});
        if (box.top() > rowBottom && box.bottom() < shown.bottom()) DrawLabel(painter, text, box);
    });
    painter.restore();
}

}  // namespace tervanta
