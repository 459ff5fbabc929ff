#pragma once

// What part of the world the map shows: plate carree, longitude and latitude scaled alike, with
// the one transform from degrees to pixels that drawing and pointing both use.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

namespace tervanta {

class MapView {
public:
    // How far in the view zooms, as a multiple of the whole world: a thousandth of a degree per
    // pixel on a map a thousand pixels wide, finer than the map's data.
    static constexpr double kClosestZoom = 256;

    // Keeps the centre and the zoom: the whole world stays whole when the map is resized.
    void SetSize(QSizeF pixels);
    QSizeF Size() const { return size_; }

    // 1 for the whole world, up to kClosestZoom.
    double Zoom() const { return zoom_; }
    QPointF Center() const { return center_; }
    double PixelsPerDegree() const;

    QTransform Transform() const;
    QPointF ToPixel(QPointF lonLat) const { return Transform().map(lonLat); }
    QPointF ToLonLat(QPointF pixel) const;
    // The longitudes and latitudes in view, cut to the world.
    QRectF VisibleArea() const;

    // Zooms by the factor, keeping the point under the pixel where it is while the world's edges
    // allow.
    void ZoomAbout(QPointF pixel, double factor);
    // Moves the map's content by the pixels, as a hand dragging it would.
    void PanBy(QPointF pixels);
    void ShowWorld();

private:
    // Keeps the world in view: the centre moves no further than brings an edge of the world to
    // the edge of the map, and a world smaller than the map stays centred.
    void KeepWorldInView();

    QSizeF size_{1, 1};
    QPointF center_{0, 0};
    double zoom_ = 1;
};

}  // namespace tervanta
