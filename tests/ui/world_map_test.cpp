#include "ui/map/world_map.h"

#include <QFile>
#include <QTest>

namespace tervanta {

// The program's map data: every level has the land where it is and the sea where it is, and the
// borders between countries.
class WorldMapTest : public QObject {
    Q_OBJECT

    static bool IsLand(const MapLevel& level, QPointF lonLat) {
        for (const MapCell& cell : level.cells) {
            if (cell.area.contains(lonLat) && cell.land.contains(lonLat)) return true;
        }
        return false;
    }

    static bool HasBorderIn(const MapLevel& level, const QRectF& area) {
        for (const MapBorder& border : level.borders) {
            if (border.area.intersects(area)) return true;
        }
        return false;
    }

private slots:
    void everyLevelHasLandSeaAndBorders_data() {
        QTest::addColumn<QPointF>("place");
        QTest::addColumn<bool>("land");
        QTest::newRow("the Sahara") << QPointF(10, 23) << true;
        QTest::newRow("the Amazon") << QPointF(-60, -5) << true;
        QTest::newRow("Siberia east of the antimeridian") << QPointF(-175, 67) << true;
        QTest::newRow("Antarctica near the pole") << QPointF(40, -87) << true;
        QTest::newRow("the mid-Pacific") << QPointF(-140, 0) << false;
        QTest::newRow("the Caspian Sea") << QPointF(51, 42) << false;
        QTest::newRow("the North Atlantic") << QPointF(-30, 45) << false;
    }

    void everyLevelHasLandSeaAndBorders() {
        QFETCH(QPointF, place);
        QFETCH(bool, land);
        const WorldMap& world = StoredWorldMap();
        QCOMPARE(world.error, QString());
        QVERIFY(world.levels.size() >= 2);
        for (const MapLevel& level : world.levels) {
            QVERIFY2(IsLand(level, place) == land, qPrintable(QStringLiteral("1:%1m").arg(level.scaleMillions)));
            // The Pyrenees, between France and Spain.
            QVERIFY(HasBorderIn(level, QRectF(-1, 42.5, 2, 1)));
        }
    }

    // The cells' own sides, and the cuts at the antimeridian and along the pole, are no coast.
    void cellsInlandHaveLandButNoCoast() {
        int inland = 0;
        for (const MapLevel& level : StoredWorldMap().levels) {
            for (const MapCell& cell : level.cells) {
                const bool sahara = cell.area.contains(QPointF(21, 23)) && cell.area.width() <= 10;
                const bool antarctica = cell.area.contains(QPointF(41, -89)) && cell.area.width() <= 10;
                if (!sahara && !antarctica) continue;
                QVERIFY(!cell.land.isEmpty());
                QVERIFY(cell.coast.isEmpty());
                ++inland;
            }
        }
        QVERIFY(inland >= 4);
    }

    void levelsGetFinerAsTheMapZoomsIn() {
        const WorldMap& world = StoredWorldMap();
        QCOMPARE(world.LevelFor(3)->scaleMillions, 110);
        QCOMPARE(world.LevelFor(1000), &world.levels.back());
        QCOMPARE(world.levels.back().scaleMillions, 10);
        for (size_t i = 1; i < world.levels.size(); ++i) {
            QVERIFY(world.levels[i].cells.size() > world.levels[i - 1].cells.size());
            QCOMPARE(world.LevelFor(world.levels[i - 1].reachPixelsPerDegree * 1.01), &world.levels[i]);
        }
    }

    void damagedDataIsRefusedWithWhere() {
        QFile file(QStringLiteral(":/map/world-map.bin"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        const WorldMap cut = ReadWorldMap(data.first(data.size() / 2));
        QVERIFY(cut.levels.empty());
        QVERIFY2(cut.error.startsWith("map data cut short or damaged at byte "), qPrintable(cut.error));
        QCOMPARE(ReadWorldMap("TVWM\x02").error, QString("not map data of version 1"));
        QCOMPARE(ReadWorldMap(data + "x").levels.size(), size_t{0});
    }
};

}  // namespace tervanta

QTEST_MAIN(tervanta::WorldMapTest)
#include "world_map_test.moc"
