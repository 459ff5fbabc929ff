/*
 * Feeds table rows to the functions that pick the graticule's step and write its labels, and
 * compares the answers. For the step, most rows size and zoom a MapView to get a scale in pixels
 * per degree, so they depend on that class as well as on GraticuleStep. The label rows pass an
 * angle and a step straight to LongitudeLabel or LatitudeLabel. No window is opened.
 */
#include <QTest>

#include "ui/map/graticule_layer.h"
#include "ui/map/map_view.h"

namespace tervanta {

// The graticule's spacing and labels as the map zooms from the whole world to its closest.
class GraticuleTest : public QObject {
    Q_OBJECT

    // The scale of a map of the size at the zoom.
    static double PixelsPerDegree(QSizeF size, double zoom) {
        MapView view;
        // The size is set before the zoom, which is taken about the middle of that size: (600,
        // 350) for 1200 x 700.
        view.SetSize(size);
        view.ZoomAbout({size.width() / 2, size.height() / 2}, zoom);
        return view.PixelsPerDegree();
    }

private slots:
    void stepFollowsTheZoom_data() {
        QTest::addColumn<double>("pixelsPerDegree");
        QTest::addColumn<double>("step");
        QTest::newRow("the whole world at 1200 x 700") << PixelsPerDegree({1200, 700}, 1) << 30.0;
        QTest::newRow("the whole world on a small map") << PixelsPerDegree({360, 200}, 1) << 30.0;
        QTest::newRow("a continent") << PixelsPerDegree({1200, 700}, 4) << 10.0;
        QTest::newRow("a region") << PixelsPerDegree({1200, 700}, 8) << 5.0;
        QTest::newRow("a country") << PixelsPerDegree({1200, 700}, 32) << 1.0;
        QTest::newRow("the closest zoom") << PixelsPerDegree({1200, 700}, MapView::kClosestZoom) << 0.1;
        // This scale is given outright, not by a view: at a million pixels to a degree the step
        // still stops at 0.01.
        QTest::newRow("closer than the finest step") << 1e6 << 0.01;
    }

    void stepFollowsTheZoom() {
        QFETCH(double, pixelsPerDegree);
        QFETCH(double, step);
        QCOMPARE(GraticuleStep(pixelsPerDegree), step);
    }

    void labelsNameTheHemisphereWithTheStepsDecimals_data() {
        QTest::addColumn<bool>("longitude");
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("step");
        QTest::addColumn<QString>("label");
        QTest::newRow("east") << true << 30.0 << 30.0 << QString("30°E");
        QTest::newRow("west, half degrees") << true << -12.5 << 0.5 << QString("12.5°W");
        // Zero carries no hemisphere letter, and neither does 180 on either side, since both signs
        // name the same meridian.
        QTest::newRow("the prime meridian") << true << 0.0 << 30.0 << QString("0°");
        QTest::newRow("the antimeridian, east") << true << 180.0 << 30.0 << QString("180°");
        QTest::newRow("the antimeridian, west") << true << -180.0 << 30.0 << QString("180°");
        QTest::newRow("north") << false << 60.0 << 30.0 << QString("60°N");
        // The step sets the decimals: 0.05 gives two, so -0.25 reads 0.25, while a step of 30
        // gives none.
        QTest::newRow("south, hundredths") << false << -0.25 << 0.05 << QString("0.25°S");
        // The lines are drawn at multiples of the step, which carry binary fractions.
        QTest::newRow("a multiple of a tenth") << false << 3 * 0.1 << 0.1 << QString("0.3°N");
        QTest::newRow("whole degrees at a step of one") << false << -45.0 << 1.0 << QString("45°S");
    }

    void labelsNameTheHemisphereWithTheStepsDecimals() {
        QFETCH(bool, longitude);
        QFETCH(double, angle);
        QFETCH(double, step);
        QFETCH(QString, label);
        QCOMPARE(longitude ? LongitudeLabel(angle, step) : LatitudeLabel(angle, step), label);
    }
};

}  // namespace tervanta

QTEST_MAIN(tervanta::GraticuleTest)
#include "graticule_test.moc"
