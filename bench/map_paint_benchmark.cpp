// The AOI window's map painted at 1200 x 700 pixels, as the offscreen platform paints it: the
// whole world, and frames while the pointer drags at the closest zoom over a detailed coast,
// moving the area of interest (the land is painted once for the drag) and panning (everything is
// painted every frame), and moving it over the footprints of 1,000 granules. The goal is 8 ms
// a frame, for 60 frames a second with room to spare.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWheelEvent>
#include <cstdlib>

#include "ui/map/aoi_map.h"
#include "ui/map/world_map.h"

namespace {

using namespace tervanta;

constexpr QSize kMapSize(1200, 700);
// The fjords about Bergen: the finest level's densest coast.
constexpr QPointF kBergen(5.3, 60.4);
constexpr double kFjordsAoiSize = 0.4;

class PaintedMap {
public:
    PaintedMap() : image_(kMapSize, QImage::Format_ARGB32_Premultiplied) {
        map_.resize(kMapSize);
        if (StoredWorldMap().levels.empty()) std::abort();
    }

    void Paint() { map_.render(&image_); }

    // Wheel notches over the place until the map zooms no further; the place stays under the pointer.
    void ZoomClosestAt(QPointF lonLat) {
        const QPointF pixel = map_.View().ToPixel(lonLat);
        while (map_.View().Zoom() < MapView::kClosestZoom) {
            QWheelEvent wheel(pixel, map_.mapToGlobal(pixel), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(&map_, &wheel);
        }
    }

    QPoint Pixel(QPointF lonLat) const { return map_.View().ToPixel(lonLat).toPoint(); }
    AoiMap& Map() { return map_; }

private:
    AoiMap map_;
    QImage image_;
};

void BM_PaintWholeWorld(benchmark::State& state) {
    PaintedMap painted;
    for (auto _ : state) {
        // 0 shows the whole world and has the land painted again.
        QTest::keyClick(&painted.Map(), Qt::Key_0);
        painted.Paint();
    }
}
BENCHMARK(BM_PaintWholeWorld)->Unit(benchmark::kMillisecond);

// Frames of a drag by the button from a press at the place: each moves the pointer 2 pixels,
// back and forth.
void DragFrames(benchmark::State& state, Qt::MouseButton button) {
    PaintedMap painted;
    painted.ZoomClosestAt(kBergen);
    const double half = kFjordsAoiSize / 2;
    painted.Map().ShowAoi(kBergen.x() - half, kBergen.y() - half, kBergen.x() + half, kBergen.y() + half);
    const QPoint press = painted.Pixel(kBergen);
    QTest::mousePress(&painted.Map(), button, {}, press);
    QTest::mouseMove(&painted.Map(), press + QPoint(20, 0));
    painted.Paint();
    int frame = 0;
    for (auto _ : state) {
        const int offset = frame++ % 2 == 0 ? 22 : 20;
        QMouseEvent move(QEvent::MouseMove, press + QPoint(offset, 0), painted.Map().mapToGlobal(press), Qt::NoButton,
                         button, Qt::NoModifier);
        QApplication::sendEvent(&painted.Map(), &move);
        painted.Paint();
    }
    QTest::mouseRelease(&painted.Map(), button, {}, press);
}

void BM_PaintMovingTheAoiAtClosestZoom(benchmark::State& state) { DragFrames(state, Qt::LeftButton); }
BENCHMARK(BM_PaintMovingTheAoiAtClosestZoom)->Unit(benchmark::kMillisecond);

void BM_PaintPanningAtClosestZoom(benchmark::State& state) { DragFrames(state, Qt::RightButton); }
BENCHMARK(BM_PaintPanningAtClosestZoom)->Unit(benchmark::kMillisecond);

// A season's granules over the whole world, 2,300 by 2,000 km each, and a frame of a drag of the
// AOI over them, each footprint told against the moved AOI: by a hundredth of a degree, which
// changes no highlight and draws the footprints from the last frame, and by a degree, which
// changes some and draws them all again.
void BM_PaintMovingTheAoiOver1000Footprints(benchmark::State& state) {
    PaintedMap painted;
    std::vector<GranuleFootprint> granules;
    for (int i = 0; i < 1000; ++i) {
        const double lon = -168 + (i * 37) % 336;
        const double lat = -70 + (i * 13) % 140;
        granules.push_back(
            {QStringLiteral("granule %1").arg(i),
             Footprint{{{lon - 12, lat + 9}, {lon + 12, lat + 9}, {lon + 11, lat - 9}, {lon - 11, lat - 9}}}});
    }
    painted.Map().ShowFootprints(granules);
    painted.Paint();
    int frame = 0;
    for (auto _ : state) {
        const double west = frame++ % 2 == 0 ? 10 : 10 + state.range(0) / 100.0;
        painted.Map().ShowAoi(west, 40, west + 10, 50);
        painted.Map().SetFootprintArea(LonLatBox{west, 50, west + 10, 40});
        painted.Paint();
    }
}
BENCHMARK(BM_PaintMovingTheAoiOver1000Footprints)
    ->ArgName("step_hundredths")
    ->Arg(1)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
