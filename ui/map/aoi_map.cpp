/*
 * Draws a map that can be panned and zoomed, with granule footprints and the area of interest on
 * top, and lets the mouse edit that area. Input changes either view_, after which ViewChanged
 * marks the cached background as stale, or the area, which passes through SetAoi and needs only a
 * repaint. paintEvent rebuilds the background when it is stale and draws the rest afresh.
 * aoiEdited is emitted for drags but not for ShowArea, so an owner can pass typed values in
 * without getting them back.
 */
#include "ui/map/aoi_map.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <cmath>

#include "ui/map/graticule_layer.h"
#include "ui/map/world_layer.h"
#include "ui/map/world_map.h"

namespace tervanta {
namespace {

// Two notches of the wheel, or one + or -, zoom by a factor of two.
constexpr double kWheelNotch = 120;
constexpr double kKeyZoom = 2;
// An arrow key pans by an eighth of the map.
constexpr double kKeyPanFraction = 1.0 / 8;
const QColor kAoiLine(0xc6, 0x28, 0x28);
const QColor kAoiFill(0xc6, 0x28, 0x28, 0x30);

QString AoiDescription(const std::optional<GeoRect>& aoi) {
    if (!aoi) return QStringLiteral("No area of interest shown");
    return QStringLiteral("Area of interest shown: North %1, East %2, South %3, West %4")
        .arg(DegreesText(aoi->north), DegreesText(aoi->east), DegreesText(aoi->south), DegreesText(aoi->west));
}

}  // namespace

AoiMap::AoiMap(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Map"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves would arrive only while a button is held, and pointerMoved could not
    // follow a free pointer.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    // The background pixmap covers the whole widget, so Qt need not clear it before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Layers are painted in the order they are added, which puts the graticule over the world.
    layers_.push_back(std::make_unique<WorldLayer>(StoredWorldMap()));
    layers_.push_back(std::make_unique<GraticuleLayer>());
    SetAoi(std::nullopt);
}

AoiMap::~AoiMap() = default;

QSize AoiMap::sizeHint() const { return {720, 380}; }
QSize AoiMap::minimumSizeHint() const { return {360, 200}; }

void AoiMap::ShowArea(const std::optional<LonLatBox>& area) {
    footprints_.SetArea(area);
    SetAoi(area ? std::optional(GeoRect{area->west, area->south, area->east, area->north}) : std::nullopt);
}

void AoiMap::ShowFootprints(const std::vector<GranuleFootprint>& granules) {
    footprints_.SetGranules(granules);
    update();
}

// The names of the granules under the pointer, one a line.
bool AoiMap::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QStringList names = footprints_.NamesAt(view_.ToLonLat(QPointF(help->pos())));
    if (names.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), names.join('\n'), this);
    }
    return true;
}

void AoiMap::SetAoi(std::optional<GeoRect> aoi) {
    aoi_ = aoi;
    setAccessibleDescription(AoiDescription(aoi_));
    update();
}

void AoiMap::ViewChanged() {
    layersCurrent_ = false;
    update();
}

void AoiMap::PaintLayers() {
    // Counted in device pixels: at a ratio of 2, a map of 720 by 380 gets a pixmap of 1440 by 760,
    // while the layers still paint in widget coordinates.
    const QSize pixels = size() * devicePixelRatioF();
    if (layersImage_.size() != pixels) {
        layersImage_ = QPixmap(pixels);
        layersImage_.setDevicePixelRatio(devicePixelRatioF());
    }
    // Beyond the world's edges, when it is smaller than the map, the window's own colour.
    layersImage_.fill(palette().color(QPalette::Window).darker(110));
    QPainter painter(&layersImage_);
    for (const auto& layer : layers_) layer->Paint(painter, view_);
    layersCurrent_ = true;
}

void AoiMap::PaintAoi(QPainter& painter) const {
    if (!aoi_) return;
    // Built from the north-west and south-east corners, which are the top left and bottom right on
    // screen.
    const QRectF rect = QRectF(view_.ToPixel({aoi_->west, aoi_->north}), view_.ToPixel({aoi_->east, aoi_->south}));
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(kAoiLine, 2));
    painter.setBrush(kAoiFill);
    painter.drawRect(rect);
}

void AoiMap::paintEvent(QPaintEvent*) {
    if (!layersCurrent_) PaintLayers();
    QPainter painter(this);
    painter.drawPixmap(0, 0, layersImage_);
    footprints_.Paint(painter, view_);
    PaintAoi(painter);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}

void AoiMap::resizeEvent(QResizeEvent*) {
    view_.SetSize(size());
    ViewChanged();
}

void AoiMap::mousePressEvent(QMouseEvent* event) {
    interaction_.Press(event->button(), event->position(), view_, aoi_);
    setCursor(interaction_.CursorAt(event->position(), view_, aoi_));
}

void AoiMap::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pixel = event->position();
    // Read before Drag is called, so the test below goes by the gesture in force when the move
    // arrived.
    const bool panning = interaction_.Current() == MapInteraction::Gesture::Panning;
    if (const std::optional<GeoRect> edited = interaction_.Drag(pixel, view_)) {
        SetAoi(edited);
        emit aoiEdited(edited->west, edited->south, edited->east, edited->north);
    } else if (panning) {
        ViewChanged();
    }
    setCursor(interaction_.CursorAt(pixel, view_, aoi_));
    // The step follows from the degrees one pixel covers: at 4 pixels per degree, RoundingStep
    // receives 0.25. Clamping comes last, so rounding cannot carry the position past the world's
    // edge.
    const QPointF under = ClampedToWorld(RoundedTo(view_.ToLonLat(pixel), RoundingStep(1 / view_.PixelsPerDegree())));
    emit pointerMoved(under.x(), under.y());
}

void AoiMap::mouseReleaseEvent(QMouseEvent* event) {
    interaction_.Release(event->button());
    setCursor(interaction_.CursorAt(event->position(), view_, aoi_));
}

void AoiMap::wheelEvent(QWheelEvent* event) {
    // One notch of 120 gives 2^(120/240), about 1.41; two notches give 2, and two the other way
    // give 0.5.
    view_.ZoomAbout(event->position(), std::pow(2.0, event->angleDelta().y() / (2 * kWheelNotch)));
    ViewChanged();
}

void AoiMap::keyPressEvent(QKeyEvent* event) {
    const QPointF center(width() / 2.0, height() / 2.0);
    const double panX = width() * kKeyPanFraction;
    const double panY = height() * kKeyPanFraction;
    switch (event->key()) {
        case Qt::Key_Left:
            // The map's content moves against the arrow: Left shifts it to the right to uncover
            // what lies west, by 90 pixels on a map 720 wide.
            view_.PanBy({panX, 0});
            break;
        case Qt::Key_Right:
            view_.PanBy({-panX, 0});
            break;
        case Qt::Key_Up:
            view_.PanBy({0, panY});
            break;
        case Qt::Key_Down:
            view_.PanBy({0, -panY});
            break;
        case Qt::Key_Plus:
        // On many keyboards + shares its key with =, so zooming in works without Shift.
        case Qt::Key_Equal:
            view_.ZoomAbout(center, kKeyZoom);
            break;
        case Qt::Key_Minus:
            view_.ZoomAbout(center, 1 / kKeyZoom);
            break;
        case Qt::Key_0:
            view_.ShowWorld();
            break;
        default:
            // Other keys go to the base class and return early, which leaves the cached background
            // valid.
            QWidget::keyPressEvent(event);
            return;
    }
    ViewChanged();
}

void AoiMap::leaveEvent(QEvent*) { emit pointerLeft(); }

}  // namespace tervanta
