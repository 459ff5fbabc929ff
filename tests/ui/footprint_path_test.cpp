// The outline the map draws and points into for a footprint: great circles between a G-ring's
// corners, one shape across the antimeridian, and a polar footprint closed along its pole.

#include "ui/map/footprint_path.h"

#include <QTest>

// Qt Test tables hold footprints.
Q_DECLARE_METATYPE(tervanta::Footprint)

namespace tervanta {

class FootprintPathTest : public QObject {
    Q_OBJECT

    static Footprint Ring(std::vector<LonLat> corners) { return {std::move(corners)}; }

private slots:
    void holdsThePointsTheFootprintCovers_data() {
        QTest::addColumn<Footprint>("footprint");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("inside");
        const Footprint pacific = Ring({{170.5, 30.2}, {-165.1, 26.4}, {-172.3, 9.8}, {164.9, 13.1}});
        QTest::newRow("across the antimeridian, west of it") << pacific << QPointF(178, 20) << true;
        QTest::newRow("across the antimeridian, east of it") << pacific << QPointF(-170, 20) << true;
        QTest::newRow("across the antimeridian, not the long way round") << pacific << QPointF(0, 20) << false;
        // The great circle between two corners on the 40th parallel reaches 44.1 degrees north.
        const Footprint wide = Ring({{0, 40}, {60, 40}, {60, 30}, {0, 30}});
        QTest::newRow("great circle bowing poleward") << wide << QPointF(30, 43.5) << true;
        QTest::newRow("great circle bowing no further") << wide << QPointF(30, 44.5) << false;
        const Footprint polar = Ring({{0, 80}, {90, 80}, {180, 80}, {-90, 80}});
        QTest::newRow("around the pole") << polar << QPointF(45, 88) << true;
        QTest::newRow("around the pole, the other side") << polar << QPointF(-135, 88) << true;
        QTest::newRow("south of the polar ring") << polar << QPointF(45, 60) << false;
        const Footprint rectangle = BoundingRectangleFootprint(170, 10, -170, 0);
        QTest::newRow("rectangle across the antimeridian") << rectangle << QPointF(-175, 5) << true;
        QTest::newRow("rectangle along its parallel") << rectangle << QPointF(180, 9.9) << true;
        QTest::newRow("rectangle, not the long way round") << rectangle << QPointF(0, 5) << false;
    }

    void holdsThePointsTheFootprintCovers() {
        QFETCH(Footprint, footprint);
        QFETCH(QPointF, point);
        QFETCH(bool, inside);
        QCOMPARE(FootprintPath(footprint).contains(point), inside);
    }

    void anOutlineOfFewerThanThreePointsIsNothing() { QVERIFY(FootprintPath(Ring({{0, 0}, {1, 1}})).isEmpty()); }
};

}  // namespace tervanta

QTEST_MAIN(tervanta::FootprintPathTest)
#include "footprint_path_test.moc"
