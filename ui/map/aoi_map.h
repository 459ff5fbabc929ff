#pragma once

// The world map of the AOI window: land, borders and a graticule in longitude/latitude, with the
// area of interest as a rectangle to draw, move and resize, zoomed with the wheel or + and -,
// panned with the right or middle button or the arrow keys, and 0 for the whole world.

#include <QPixmap>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "ui/map/footprint_overlay.h"
#include "ui/map/geo_rect.h"
#include "ui/map/map_interaction.h"
#include "ui/map/map_layer.h"
#include "ui/map/map_view.h"

namespace tervanta {

class AoiMap : public QWidget {
    Q_OBJECT

public:
    explicit AoiMap(QWidget* parent = nullptr);
    ~AoiMap() override;

    const MapView& View() const { return view_; }
    // The rectangle shown, west <= east and south <= north, inside the world.
    std::optional<GeoRect> Aoi() const { return aoi_; }
    const FootprintOverlay& Footprints() const { return footprints_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    // The AOI as the run reads the fields, drawn as the rectangle and telling the footprints
    // apart; nullopt shows none.
    void ShowArea(const std::optional<tervanta::LonLatBox>& area);
    // The granules' outlines.
    void ShowFootprints(const std::vector<tervanta::GranuleFootprint>& granules);

signals:
    // The user drew, moved or resized the rectangle; the values are rounded to the zoom's step.
    void aoiEdited(double west, double south, double east, double north);
    // The longitude and latitude under the pointer, rounded as a press there would place them.
    void pointerMoved(double longitude, double latitude);
    void pointerLeft();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void SetAoi(std::optional<GeoRect> aoi);
    // The layers are painted again on the next paint; a drag of the rectangle alone reuses them.
    void ViewChanged();
    void PaintLayers();
    void PaintAoi(QPainter& painter) const;

    MapView view_;
    MapInteraction interaction_;
    std::optional<GeoRect> aoi_;
    FootprintOverlay footprints_;
    std::vector<std::unique_ptr<MapLayer>> layers_;
    QPixmap layersImage_;
    bool layersCurrent_ = false;
};

}  // namespace tervanta
