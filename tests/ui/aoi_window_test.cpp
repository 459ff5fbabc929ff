#include <QWheelEvent>
#include <cmath>

#include "tests/ui/window_fixture.h"
#include "ui/map/aoi_map.h"

namespace tervanta {

char* toString(const GeoRect& rect) {
    return QTest::toString(QStringLiteral("west %1, south %2, east %3, north %4")
                               .arg(rect.west)
                               .arg(rect.south)
                               .arg(rect.east)
                               .arg(rect.north));
}

using testing::WindowFixture;

class AoiWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> f;
    QString folder;

    Form2& OpenAoi() {
        f->Click("cmdAOI");
        return *f->window->aoiWindow();
    }

    QLineEdit* AoiField(const char* name) const {
        return f->window->aoiWindow()->findChild<QLineEdit*>(QString::fromLatin1(name));
    }

    void AoiClick(const char* name) const {
        f->window->aoiWindow()->findChild<QPushButton*>(QString::fromLatin1(name))->click();
    }

    void TypeAoi(const QString& north, const QString& east, const QString& south, const QString& west) const {
        f->Type(AoiField("txtNorth"), north);
        f->Type(AoiField("txtEast"), east);
        f->Type(AoiField("txtSouth"), south);
        f->Type(AoiField("txtWest"), west);
    }

    // The map of the open AOI window, laid out.
    AoiMap& Map() const {
        Form2& aoi = *f->window->aoiWindow();
        if (!QTest::qWaitForWindowExposed(&aoi)) qFatal("the AOI window was not shown");
        return *aoi.findChild<AoiMap*>(QStringLiteral("mapAOI"));
    }

    QPoint At(double longitude, double latitude) const { return Map().View().ToPixel({longitude, latitude}).toPoint(); }
    double DegreesPerPixel() const { return 1 / Map().View().PixelsPerDegree(); }

    void Drag(Qt::MouseButton button, QPoint from, QPoint to) const {
        QTest::mousePress(&Map(), button, {}, from);
        QTest::mouseMove(&Map(), (from + to) / 2);
        QTest::mouseMove(&Map(), to);
        QTest::mouseRelease(&Map(), button, {}, to);
    }

    void Wheel(QPoint at, int notches) const {
        QWheelEvent wheel(at, Map().mapToGlobal(at), {}, {0, notches * 120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&Map(), &wheel);
    }

    // Empty when every field reads as the number expected, within the tolerance; else what is off.
    QString FieldsOff(double north, double east, double south, double west, double tolerance) const {
        QStringList off;
        for (const auto& [name, expected] : {std::pair{"txtNorth", north}, std::pair{"txtEast", east},
                                             std::pair{"txtSouth", south}, std::pair{"txtWest", west}}) {
            bool number = false;
            const double value = AoiField(name)->text().toDouble(&number);
            if (!number || std::abs(value - expected) > tolerance) {
                off << QStringLiteral("%1 \"%2\", not %3").arg(name, AoiField(name)->text()).arg(expected);
            }
        }
        return off.join(QStringLiteral("; "));
    }

    QStringList FieldTexts() const {
        return {AoiField("txtNorth")->text(), AoiField("txtEast")->text(), AoiField("txtSouth")->text(),
                AoiField("txtWest")->text()};
    }

    // Runs Create Batch and answers the parameter file written for the fixture's granule.
    QString RunAndReadParameters() {
        f->Click("start");
        return f->ReadFile(folder + "MOD021KM.A2010183.0520.005.2010183141919.prm");
    }

private slots:
    void init() {
        f = std::make_unique<WindowFixture>();
        folder = f->MakeGranuleFolder();
        f->store.StoreSetting(kSourceDirSetting, folder);
        f->store.StoreSetting(kModTypeSetting, "MOD021KM");
        f->store.StoreSetting(kBandsSetting, "1");
        f->Open();
    }
    void cleanup() { f.reset(); }

    void openingHidesTheMainWindowAndShowsTheStoredSubset() {
        f->store.StoreSetting(kSubsetSetting, "60;50;50;30");
        Form2& aoi = OpenAoi();
        QVERIFY(!f->window->isVisible());
        QVERIFY(aoi.isVisible());
        QCOMPARE(aoi.windowTitle(), QString("Form2"));
        QCOMPARE(aoi.north(), QString("60"));
        QCOMPARE(aoi.east(), QString("50"));
        QCOMPARE(aoi.south(), QString("50"));
        QCOMPARE(aoi.west(), QString("30"));
    }

    void openingWithNothingStoredKeepsTheFields() {
        Form2& aoi = OpenAoi();
        QCOMPARE(QStringList({aoi.north(), aoi.east(), aoi.south(), aoi.west()}), QStringList({"0", "0", "0", "0"}));
    }

    void setAoiStoresHidesAndTheRunWritesTheCorners() {
        Form2& aoi = OpenAoi();
        TypeAoi("60", "50", "50", "30");
        QCOMPARE(f->Status(), QString("AOI status: yes"));
        AoiClick("cmdSetAOI");
        QCOMPARE(f->store.ReadSetting(kSubsetSetting), QString("60;50;50;30"));
        QVERIFY(!aoi.isVisible());
        QVERIFY(f->window->isVisible());
        QCOMPARE(f->Status(), QString("AOI status: yes"));

        const QString parameters = RunAndReadParameters();
        QVERIFY(parameters.contains("OUTPUT_SPACE_UPPER_LEFT_CORNER (LONG LAT) =  30 60\r\n"));
        QVERIFY(parameters.contains("OUTPUT_SPACE_LOWER_RIGHT_CORNER (LONG LAT) = 50 50\r\n"));
    }

    void statusFollowsWhatTheNextRunWrites() {
        f->store.StoreSetting(kSubsetSetting, "60;50;50;30");
        OpenAoi();
        AoiClick("cmdSetAOI");
        QCOMPARE(f->Status(), QString("AOI status: yes"));
        // A projection click keeps the AOI window's fields, so the corners are still written.
        f->Click("optGeogr");
        QCOMPARE(f->Status(), QString("AOI status: yes"));
        QVERIFY(RunAndReadParameters().contains("CORNER"));
    }

    void setNullStoresZerosAndTheRunWritesNoCorners() {
        Form2& aoi = OpenAoi();
        TypeAoi("60", "50", "50", "30");
        AoiClick("cmdSetNull");
        QCOMPARE(f->store.ReadSetting(kSubsetSetting), QString("0;0;0;0"));
        QVERIFY(aoi.isVisible());
        QVERIFY(!f->window->isVisible());
        AoiClick("cmdSetAOI");
        QCOMPARE(f->Status(), QString("AOI status: no"));
        QVERIFY(!RunAndReadParameters().contains("CORNER"));
    }

    void closeBoxDiscardsTypedValues() {
        f->store.StoreSetting(kSubsetSetting, "60;50;50;30");
        OpenAoi();
        AoiClick("cmdSetAOI");
        Form2& aoi = OpenAoi();
        TypeAoi("10", "20", "30", "40");
        aoi.close();
        QVERIFY(f->window->isVisible());
        QCOMPARE(f->store.ReadSetting(kSubsetSetting), QString("60;50;50;30"));
        QCOMPARE(f->Status(), QString("AOI status: no"));
        QVERIFY(!RunAndReadParameters().contains("CORNER"));
    }

    void clearedFieldsStoreSemicolonsAndNameNoSubset() {
        OpenAoi();
        TypeAoi("", "", "", "");
        AoiClick("cmdSetAOI");
        QCOMPARE(f->store.ReadSetting(kSubsetSetting), QString(";;;"));
        QCOMPARE(f->Status(), QString("AOI status: no"));
        QVERIFY(!RunAndReadParameters().contains("CORNER"));
        Form2& reopened = OpenAoi();
        QCOMPARE(reopened.north(), QString());
    }

    void aSemicolonTypedIntoAFieldShiftsTheStoredFields() {
        OpenAoi();
        TypeAoi("1;2", "3", "4", "5");
        AoiClick("cmdSetAOI");
        QCOMPARE(f->store.ReadSetting(kSubsetSetting), QString("1;2;3;4;5"));
        Form2& reopened = OpenAoi();
        QCOMPARE(QStringList({reopened.north(), reopened.east(), reopened.south(), reopened.west()}),
                 QStringList({"1", "2", "3", "4"}));
    }

    void valuesKeepTheirSurroundingSpaces() {
        OpenAoi();
        TypeAoi(" 60", "50 ", "50", "30");
        AoiClick("cmdSetAOI");
        QCOMPARE(f->store.ReadSetting(kSubsetSetting), QString(" 60;50 ;50;30"));
        QVERIFY(RunAndReadParameters().contains("(LONG LAT) =  30  60\r\n"));
    }

    void fieldsAreAnnouncedAndTabInTheWindowsOrder() {
        Form2& aoi = OpenAoi();
        for (const auto& [field, caption] : {std::pair{"txtNorth", "North:"}, std::pair{"txtEast", "East"},
                                             std::pair{"txtSouth", "South:"}, std::pair{"txtWest", "West:"}}) {
            QCOMPARE(AoiField(field)->accessibleName(), QString(caption));
        }
        QStringList order;
        QWidget* widget = AoiField("txtNorth");
        for (int i = 0; i < 7; ++i) {
            order << widget->objectName();
            do {
                widget = widget->nextInFocusChain();
            } while (widget->focusPolicy() == Qt::NoFocus);
        }
        QCOMPARE(order,
                 (QStringList{"txtNorth", "txtEast", "txtWest", "txtSouth", "cmdSetAOI", "cmdSetNull", "mapAOI"}));
        // No button answers Enter or Esc.
        for (QPushButton* button : aoi.findChildren<QPushButton*>()) {
            QVERIFY(!button->autoDefault() && !button->isDefault());
        }
    }

    void mapShowsTheStoredAoiAndSaysWhichToScreenReaders() {
        f->store.StoreSetting(kSubsetSetting, "60;50;50;30");
        OpenAoi();
        QCOMPARE(Map().Aoi(), (GeoRect{30, 50, 50, 60}));
        QCOMPARE(Map().accessibleName(), QString("Map"));
        QCOMPARE(Map().accessibleDescription(),
                 QString("Area of interest shown: North 60, East 50, South 50, West 30"));
    }

    void reopeningShowsTheStoredAoiOnTheMap() {
        OpenAoi();
        TypeAoi("10", "20", "-5", "-15");
        AoiClick("cmdSetAOI");
        OpenAoi();
        QCOMPARE(Map().Aoi(), (GeoRect{-15, -5, 20, 10}));
        // The close box unloads the window; the next one reads the store.
        TypeAoi("1", "2", "3", "4");
        f->window->aoiWindow()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        OpenAoi();
        QCOMPARE(Map().Aoi(), (GeoRect{-15, -5, 20, 10}));
    }

    void typingTheFieldsMovesTheRectangle_data() {
        QTest::addColumn<QStringList>("typed");  // North, East, South, West
        QTest::addColumn<bool>("shown");
        QTest::addColumn<GeoRect>("rectangle");
        QTest::newRow("numbers") << QStringList{"60.5", "50", "50", "30.25"} << true << GeoRect{30.25, 50, 50, 60.5};
        QTest::newRow("spaces around") << QStringList{" 60", "50 ", "50", "30"} << true << GeoRect{30, 50, 50, 60};
        QTest::newRow("west and east swapped")
            << QStringList{"60", "30", "50", "50"} << true << GeoRect{30, 50, 50, 60};
        QTest::newRow("beyond the world")
            << QStringList{"95", "200", "-100", "-190"} << true << GeoRect{-180, -90, 180, 90};
        QTest::newRow("a letter") << QStringList{"6o", "50", "50", "30"} << false << GeoRect{};
        QTest::newRow("a minus sign alone") << QStringList{"60", "50", "-", "30"} << false << GeoRect{};
        QTest::newRow("a blank field") << QStringList{"60", "", "50", "30"} << false << GeoRect{};
        QTest::newRow("all zero") << QStringList{"0", "0", "0", "0"} << false << GeoRect{};
        // The run writes no corners when one corner is 0 0, so the map shows none either.
        QTest::newRow("upper left corner 0 0") << QStringList{"0", "10", "-10", "0"} << false << GeoRect{};
    }

    void typingTheFieldsMovesTheRectangle() {
        QFETCH(QStringList, typed);
        QFETCH(bool, shown);
        QFETCH(GeoRect, rectangle);
        OpenAoi();
        TypeAoi("10", "20", "-5", "-15");
        QVERIFY(Map().Aoi().has_value());
        TypeAoi(typed[0], typed[1], typed[2], typed[3]);
        QCOMPARE(Map().Aoi().has_value(), shown);
        if (shown) QCOMPARE(*Map().Aoi(), rectangle);
        QVERIFY(f->desktop.messages.isEmpty());
    }

    void dragGivesTheFieldsTheLonLatUnderItsEnds_data() {
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::newRow("north-west to south-east") << QPointF(-20, 40) << QPointF(30, -10);
        QTest::newRow("south-east to north-west") << QPointF(30, -10) << QPointF(-20, 40);
    }

    void dragGivesTheFieldsTheLonLatUnderItsEnds() {
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        OpenAoi();
        Drag(Qt::LeftButton, At(from.x(), from.y()), At(to.x(), to.y()));
        QCOMPARE(FieldsOff(40, 30, -10, -20, DegreesPerPixel()), QString());
        // The whole world puts a few tenths of a degree under each pixel: one decimal is enough.
        for (const QString& text : FieldTexts())
            QVERIFY2(!text.contains(QRegularExpression("\\.\\d\\d")), qPrintable(text));
        QCOMPARE(Map().Aoi(),
                 (GeoRect{AoiField("txtWest")->text().toDouble(), AoiField("txtSouth")->text().toDouble(),
                          AoiField("txtEast")->text().toDouble(), AoiField("txtNorth")->text().toDouble()}));
        QCOMPARE(f->Status(), QString("AOI status: yes"));
    }

    void aClickOnTheMapChangesNothing() {
        f->store.StoreSetting(kSubsetSetting, "60.123;50;50;30");
        OpenAoi();
        for (const QPointF& place : {QPointF(40, 55), QPointF(50, 55), QPointF(-100, -40)}) {
            QTest::mouseClick(&Map(), Qt::LeftButton, {}, At(place.x(), place.y()));
        }
        QCOMPARE(FieldTexts(), (QStringList{"60.123", "50", "50", "30"}));
    }

    void movingByTheInsideKeepsTheSize() {
        f->store.StoreSetting(kSubsetSetting, "60;50;50;30");
        OpenAoi();
        QTest::mouseMove(&Map(), At(40, 55));
        QCOMPARE(Map().cursor().shape(), Qt::SizeAllCursor);
        Drag(Qt::LeftButton, At(40, 55), At(60, 45));
        QCOMPARE(FieldsOff(50, 70, 40, 50, DegreesPerPixel()), QString());
        const GeoRect moved = *Map().Aoi();
        QCOMPARE(moved.east - moved.west, 20.0);
        QCOMPARE(moved.north - moved.south, 10.0);
    }

    void resizingByAnEdgeOrCornerMovesOnlyThoseSides_data() {
        QTest::addColumn<QPointF>("grip");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QList<double>>("expected");  // North, East, South, West
        QTest::addColumn<QStringList>("moved");
        QTest::newRow("east edge") << QPointF(50, 55) << QPointF(70, 55) << int(Qt::SizeHorCursor)
                                   << QList<double>{60, 70, 50, 30} << QStringList{"txtEast"};
        QTest::newRow("north edge") << QPointF(40, 60) << QPointF(40, 75) << int(Qt::SizeVerCursor)
                                    << QList<double>{75, 50, 50, 30} << QStringList{"txtNorth"};
        QTest::newRow("south-west corner") << QPointF(30, 50) << QPointF(10, 35) << int(Qt::SizeBDiagCursor)
                                           << QList<double>{60, 50, 35, 10} << QStringList{"txtSouth", "txtWest"};
        QTest::newRow("north-west corner") << QPointF(30, 60) << QPointF(20, 70) << int(Qt::SizeFDiagCursor)
                                           << QList<double>{70, 50, 50, 20} << QStringList{"txtNorth", "txtWest"};
        // Dragged past the opposite edge, the rectangle turns over rather than vanishing.
        QTest::newRow("east edge past the west") << QPointF(50, 55) << QPointF(10, 55) << int(Qt::SizeHorCursor)
                                                 << QList<double>{60, 30, 50, 10} << QStringList{"txtEast", "txtWest"};
    }

    void resizingByAnEdgeOrCornerMovesOnlyThoseSides() {
        QFETCH(QPointF, grip);
        QFETCH(QPointF, to);
        QFETCH(int, cursor);
        QFETCH(QList<double>, expected);
        QFETCH(QStringList, moved);
        f->store.StoreSetting(kSubsetSetting, "60;50;50;30");
        OpenAoi();
        QTest::mouseMove(&Map(), At(grip.x(), grip.y()));
        QCOMPARE(int(Map().cursor().shape()), cursor);
        Drag(Qt::LeftButton, At(grip.x(), grip.y()), At(to.x(), to.y()));
        QCOMPARE(FieldsOff(expected[0], expected[1], expected[2], expected[3], DegreesPerPixel()), QString());
        const QStringList names{"txtNorth", "txtEast", "txtSouth", "txtWest"};
        for (int i = 0; i < 4; ++i) {
            if (!moved.contains(names[i])) QCOMPARE(FieldTexts()[i], QString::number(expected[i]));
        }
    }

    void theAoiStaysInsideTheWorld() {
        OpenAoi();
        // Drawn past the map's corner: the rectangle ends at the world's.
        Drag(Qt::LeftButton, At(10, 10), QPoint(-5000, -5000));
        QCOMPARE(AoiField("txtNorth")->text(), QString("90"));
        QCOMPARE(AoiField("txtWest")->text(), QString("-180"));
        QCOMPARE(FieldsOff(90, 10, 10, -180, DegreesPerPixel()), QString());
        // Moved against the east edge, it stops there at its size.
        TypeAoi("20", "60", "0.5", "40");
        Drag(Qt::LeftButton, At(50, 10), QPoint(Map().width() * 10, At(50, 10).y()));
        QCOMPARE(FieldTexts(), (QStringList{"20", "180", "0.5", "160"}));
    }

    void wheelZoomKeepsThePointUnderThePointer() {
        OpenAoi();
        const QPoint pointer = At(10, 45);
        const QPointF under = Map().View().ToLonLat(pointer);
        Wheel(pointer, 3);
        QVERIFY(Map().View().Zoom() > 2);
        QVERIFY((Map().View().ToLonLat(pointer) - under).manhattanLength() < 1e-9);
        Wheel(pointer, -1);
        QVERIFY((Map().View().ToLonLat(pointer) - under).manhattanLength() < 1e-9);
        // No closer than the closest zoom, and no further out than the whole world.
        Wheel(pointer, 100);
        QCOMPARE(Map().View().Zoom(), MapView::kClosestZoom);
        Wheel(pointer, -100);
        QCOMPARE(Map().View().Zoom(), 1.0);
        QCOMPARE(Map().View().Center(), QPointF(0, 0));
    }

    void keysPanAndZoomTheMap() {
        OpenAoi();
        AoiMap& map = Map();
        map.setFocus();
        QTest::keyClick(&map, Qt::Key_Plus);
        QTest::keyClick(&map, Qt::Key_Plus);
        QCOMPARE(map.View().Zoom(), 4.0);
        const QPointF center = map.View().Center();
        const double eighthX = map.width() / 8.0 * DegreesPerPixel();
        const double eighthY = map.height() / 8.0 * DegreesPerPixel();
        QTest::keyClick(&map, Qt::Key_Left);
        QTest::keyClick(&map, Qt::Key_Up);
        QVERIFY((map.View().Center() - (center + QPointF(-eighthX, eighthY))).manhattanLength() < 1e-9);
        QTest::keyClick(&map, Qt::Key_Right);
        QTest::keyClick(&map, Qt::Key_Right);
        QTest::keyClick(&map, Qt::Key_Down);
        QVERIFY((map.View().Center() - (center + QPointF(eighthX, 0))).manhattanLength() < 1e-9);
        QTest::keyClick(&map, Qt::Key_Minus);
        QCOMPARE(map.View().Zoom(), 2.0);
        QTest::keyClick(&map, Qt::Key_0);
        QCOMPARE(map.View().Zoom(), 1.0);
        QCOMPARE(map.View().Center(), QPointF(0, 0));
        // The whole world leaves nothing to pan to.
        QTest::keyClick(&map, Qt::Key_Right);
        QCOMPARE(map.View().Center(), QPointF(0, 0));
    }

    void rightOrMiddleDragPans_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("right") << Qt::RightButton;
        QTest::newRow("middle") << Qt::MiddleButton;
    }

    void rightOrMiddleDragPans() {
        QFETCH(Qt::MouseButton, button);
        f->store.StoreSetting(kSubsetSetting, "60;50;50;30");
        OpenAoi();
        Wheel(At(40, 55), 4);
        const QPointF center = Map().View().Center();
        const QPoint from = At(40, 55);
        Drag(button, from, from + QPoint(100, -50));
        QVERIFY((Map().View().Center() - (center + QPointF(-100, -50) * DegreesPerPixel())).manhattanLength() < 1e-9);
        QCOMPARE(FieldTexts(), (QStringList{"60", "50", "50", "30"}));
        QCOMPARE(Map().View().ToLonLat(from + QPoint(100, -50)).toPoint(), QPoint(40, 55));
    }

    void closerZoomsGiveFinerValues() {
        OpenAoi();
        Wheel(At(5.3, 60.4), 100);
        Drag(Qt::LeftButton, At(5.3, 60.4), At(5.3, 60.4) + QPoint(150, 90));
        QCOMPARE(FieldsOff(60.4, 5.3 + 150 * DegreesPerPixel(), 60.4 - 90 * DegreesPerPixel(), 5.3, DegreesPerPixel()),
                 QString());
        // Within a pixel's thousandth of a degree, which tenths could not be; never more than four decimals.
        for (const QString& text : FieldTexts()) {
            QVERIFY2(text.contains(QRegularExpression("^-?\\d+(\\.\\d{1,4})?$")), qPrintable(text));
        }
    }

    void setNullClearsTheRectangle() {
        OpenAoi();
        Drag(Qt::LeftButton, At(-20, 40), At(30, -10));
        QVERIFY(Map().Aoi().has_value());
        AoiClick("cmdSetNull");
        QCOMPARE(Map().Aoi(), std::optional<GeoRect>());
        QCOMPARE(Map().accessibleDescription(), QString("No area of interest shown"));
    }

    void setAoiAfterADragStoresTheFieldsTexts() {
        OpenAoi();
        Drag(Qt::LeftButton, At(-20, 40), At(30, -10));
        const QStringList texts = FieldTexts();
        AoiClick("cmdSetAOI");
        QCOMPARE(f->store.ReadSetting(kSubsetSetting), texts.join(';'));
        QCOMPARE(f->Status(), QString("AOI status: yes"));
        QVERIFY(RunAndReadParameters().contains(
            QStringLiteral("OUTPUT_SPACE_UPPER_LEFT_CORNER (LONG LAT) =  %1 %2\r\n").arg(texts[3], texts[0])));
    }

    void theLineBeneathTheMapShowsTheLonLatUnderThePointer() {
        OpenAoi();
        QTest::mouseMove(&Map(), At(12, -34));
        const QRegularExpressionMatch shown =
            QRegularExpression("^Longitude (\\S+), latitude (\\S+)$")
                .match(f->window->aoiWindow()->findChild<QLabel*>("lblCursor")->text());
        QVERIFY(shown.hasMatch());
        QVERIFY(std::abs(shown.captured(1).toDouble() - 12) <= DegreesPerPixel());
        QVERIFY(std::abs(shown.captured(2).toDouble() + 34) <= DegreesPerPixel());
    }

    void theWindowOpensWithRoomForTheMapAndRemembersItsSize() {
        Form2& aoi = OpenAoi();
        // The fields keep their place above; the map takes the window's width beneath the buttons.
        QVERIFY(Map().width() >= 600 && Map().height() >= 300);
        QVERIFY(Map().width() > aoi.width() - 30);
        QVERIFY(Map().y() >= aoi.findChild<QPushButton*>("cmdSetAOI")->geometry().bottom());
        aoi.resize(700, 520);
        AoiClick("cmdSetAOI");
        QCOMPARE(f->store.ReadSetting(kAoiWindowSizeSetting), QString("700x520"));
        OpenAoi().close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(OpenAoi().size(), QSize(700, 520));
    }
};

}  // namespace tervanta

QTEST_MAIN(tervanta::AoiWindowTest)
#include "aoi_window_test.moc"
