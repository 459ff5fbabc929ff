// The AOI window's map with the footprints of the source folder's granules, written with Debian's
// HDF4 library: outlines highlighted or dimmed by the AOI, the count beneath, the granules without
// a footprint, the name under the pointer, and the reading off the window's thread.

#include <QHelpEvent>
#include <QImage>
#include <QProgressBar>
#include <QToolTip>
#include <filesystem>

#include "tests/support/hdf_files.h"
#include "tests/ui/window_fixture.h"
#include "ui/map/aoi_map.h"

namespace tervanta {

using testing::WindowFixture;

namespace {

constexpr const char* kOverEurope = "MOD021KM.A2010183.0520.061.2010183141919.hdf";
constexpr const char* kOverThePacific = "MOD021KM.A2010183.2240.061.2010183141919.hdf";
constexpr const char* kUnknown = "MOD021KM.A2010185.0000.061.2010183141919.hdf";
constexpr int kReadTimeoutMs = 10000;
// The run takes its folder as a narrow text, which on Windows holds no letter beyond ASCII; the
// reader's wide names are tested with such letters on their own.
constexpr const char* kFolderName = "granules with spaces";

// How far apart two colours are, channel by channel.
int Distance(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

}  // namespace

class FootprintMapTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> f;

    Form2& Aoi() const { return *f->window->aoiWindow(); }
    AoiMap& Map() const { return *Aoi().findChild<AoiMap*>(QStringLiteral("mapAOI")); }
    QString Line(const char* name) const { return Aoi().findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    bool Shown(const char* name) const { return Aoi().findChild<QWidget*>(QString::fromLatin1(name))->isVisible(); }
    QPoint At(double longitude, double latitude) const { return Map().View().ToPixel({longitude, latitude}).toPoint(); }

    // North;East;South;West, as the store keeps it.
    void OpenWithTheAoi(const QString& subset) {
        f->store.StoreSetting(kSubsetSetting, subset);
        f->Open();
        f->Click("cmdAOI");
        QVERIFY(QTest::qWaitForWindowExposed(&Aoi()));
        QTRY_VERIFY_WITH_TIMEOUT(!Aoi().IsReadingFootprints(), kReadTimeoutMs);
    }

    void TypeAoi(const QString& north, const QString& east, const QString& south, const QString& west) const {
        const auto type = [&](const char* name, const QString& text) {
            f->Type(Aoi().findChild<QLineEdit*>(QString::fromLatin1(name)), text);
        };
        type("txtNorth", north);
        type("txtEast", east);
        type("txtSouth", south);
        type("txtWest", west);
    }

    QString ToolTipAt(double longitude, double latitude) {
        QHelpEvent help(QEvent::ToolTip, At(longitude, latitude), Map().mapToGlobal(At(longitude, latitude)));
        QApplication::sendEvent(&Map(), &help);
        // Ignored where no granule lies: the tip then shows nothing.
        return help.isAccepted() ? QToolTip::text() : QString();
    }

private slots:
    void init() {
        f = std::make_unique<WindowFixture>();
        const QString folder = f->granulesDir.filePath(QString::fromUtf8(kFolderName));
        const std::filesystem::path path(folder.toStdU16String());
        std::filesystem::create_directory(path);
        testing::CopyHdfFolder("granules", path);
        f->store.StoreSetting(kSourceDirSetting, QDir::toNativeSeparators(folder) + QDir::separator());
        f->store.StoreSetting(kModTypeSetting, "MOD021KM");
    }
    void cleanup() { f.reset(); }

    void openingCountsTheGranulesThatReachTheAoiAndListsThoseWithoutFootprint() {
        OpenWithTheAoi("60;60;40;10");
        QCOMPARE(Line("lblFootprints"), QString("1 of 5 granules reach the AOI"));
        QCOMPARE(Line("lblNoFootprint"), QString("Without a footprint, kept by the run (1): ") + kUnknown);
        QVERIFY(Shown("lblNoFootprint"));
        QVERIFY(!Shown("barFootprints"));
    }

    void theCountFollowsTheAoiAsItIsTypedOrDrawn_data() {
        QTest::addColumn<QStringList>("fields");  // north, east, south, west
        QTest::addColumn<QString>("line");
        QTest::newRow("over China, by the MOD03's G-ring")
            << QStringList{"40", "105", "30", "100"} << "1 of 5 granules reach the AOI";
        QTest::newRow("across the antimeridian")
            << QStringList{"30", "-175", "10", "175"} << "1 of 5 granules reach the AOI";
        QTest::newRow("nearly the world") << QStringList{"80", "179", "-80", "-179"} << "4 of 5 granules reach the AOI";
        QTest::newRow("over the sea") << QStringList{"-50", "-20", "-60", "-30"} << "0 of 5 granules reach the AOI";
        QTest::newRow("no subset") << QStringList{"0", "0", "0", "0"} << "5 granules; no AOI set";
        QTest::newRow("not numbers") << QStringList{"north", "0", "0", "0"} << "5 granules; no AOI set";
    }

    void theCountFollowsTheAoiAsItIsTypedOrDrawn() {
        QFETCH(QStringList, fields);
        QFETCH(QString, line);
        OpenWithTheAoi("60;60;40;10");
        TypeAoi(fields[0], fields[1], fields[2], fields[3]);
        QCOMPARE(Line("lblFootprints"), line);
    }

    void drawingTheAoiOnTheMapUpdatesTheCount() {
        OpenWithTheAoi("0;0;0;0");
        QCOMPARE(Line("lblFootprints"), QString("5 granules; no AOI set"));
        const QPoint from = At(-75, -5);
        const QPoint to = At(-45, -35);
        QTest::mousePress(&Map(), Qt::LeftButton, {}, from);
        QTest::mouseMove(&Map(), (from + to) / 2);
        QTest::mouseMove(&Map(), to);
        QTest::mouseRelease(&Map(), Qt::LeftButton, {}, to);
        QCOMPARE(Line("lblFootprints"), QString("1 of 5 granules reach the AOI"));
    }

    void theTooltipNamesTheGranulesUnderThePointer() {
        OpenWithTheAoi("60;60;40;10");
        QCOMPARE(ToolTipAt(35, 50), QString(kOverEurope));
        // Both sides of the antimeridian are the same granule.
        QCOMPARE(ToolTipAt(178, 20), QString(kOverThePacific));
        QCOMPARE(ToolTipAt(-170, 20), QString(kOverThePacific));
        QCOMPARE(ToolTipAt(-30, -55), QString());
    }

    void footprintsAreReadOffTheWindowsThreadWithProgress() {
        f->Open();
        f->Click("cmdAOI");
        // Before the window's thread has run again, the reading has only begun.
        QCOMPARE(Line("lblFootprints"), QString("Reading footprints: 0 of 5 granules"));
        QVERIFY(Shown("barFootprints"));
        QCOMPARE(Aoi().findChild<QProgressBar*>(QStringLiteral("barFootprints"))->maximum(), 5);
        QTRY_VERIFY_WITH_TIMEOUT(!Aoi().IsReadingFootprints(), kReadTimeoutMs);
        QCOMPARE(Line("lblFootprints"), QString("5 granules; no AOI set"));
    }

    void aNewFolderGivesUpTheReadingUnderWay() {
        f->Open();
        f->Click("cmdAOI");
        Aoi().ShowGranules({});
        QTRY_VERIFY_WITH_TIMEOUT(!Aoi().IsReadingFootprints(), kReadTimeoutMs);
        QTest::qWait(50);
        QVERIFY(!Shown("lblFootprints"));
        QCOMPARE(Map().Footprints().GranuleCount(), 0);
    }

    void noProductChosenShowsNoFootprints() {
        f->store.StoreSetting(kModTypeSetting, QString());
        f->Open();
        f->Click("cmdAOI");
        QVERIFY(!Aoi().IsReadingFootprints());
        QVERIFY(!Shown("lblFootprints"));
    }

    // The map as drawn, kept beside the test program for a look: the footprint that reaches the
    // AOI filled and outlined in blue, the others in a thin dashed grey line only.
    void theMapDrawsReachingFootprintsHighlightedAndTheOthersDimmed() {
        OpenWithTheAoi("60;60;40;10");
        Aoi().resize(900, 640);
        QTest::qWait(20);
        Aoi().grab().save(QStringLiteral("aoi-window-footprints.png"));
        const QImage shown = Map().grab().toImage();
        Map().ShowFootprints({});
        const QImage bare = Map().grab().toImage();

        const QPoint insideEurope = At(33, 50);
        const QPoint pacificCorner = At(170.5, 30.2);
        const QPoint southAmericaCorner = At(-70, -10);
        // Inside the highlighted footprint, the map shows through a blue tint.
        const QColor tinted = shown.pixelColor(insideEurope);
        const QColor untinted = bare.pixelColor(insideEurope);
        QVERIFY2(tinted.blue() - tinted.red() > untinted.blue() - untinted.red() + 15,
                 qPrintable(tinted.name() + " over " + bare.pixelColor(insideEurope).name()));
        // The dimmed outlines are drawn in grey, not blue.
        for (const QPoint corner : {pacificCorner, southAmericaCorner}) {
            const QColor line = shown.pixelColor(corner);
            QVERIFY2(line != bare.pixelColor(corner), qPrintable(line.name()));
            QVERIFY2(Distance(line, QColor(0x15, 0x65, 0xc0)) > Distance(line, QColor(0x60, 0x60, 0x60)) ||
                         line.blue() - line.red() < 40,
                     qPrintable(line.name()));
        }
        // The highlighted outline is blue.
        const QColor europeLine = shown.pixelColor(At(15.4307004946458, 46.1143613219823));
        QVERIFY2(europeLine.blue() - europeLine.red() > 60, qPrintable(europeLine.name()));
    }
};

}  // namespace tervanta

QTEST_MAIN(tervanta::FootprintMapTest)
#include "footprint_map_test.moc"
