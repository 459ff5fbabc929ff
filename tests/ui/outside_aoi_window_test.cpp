// The main window's "Skip granules outside the AOI": remembered, on by default, and what a run
// from the window leaves out, over granules written with Debian's HDF4 library.

#include <filesystem>

#include "tests/support/hdf_files.h"
#include "tests/ui/window_fixture.h"

namespace tervanta {

using testing::WindowFixture;

namespace {

// Base names without an extension: the tests add ".hdf" to name the granule in a message and
// ".prm" to look for its parameter file.
constexpr const char* kOverEurope = "MOD021KM.A2010183.0520.061.2010183141919";
constexpr const char* kOverThePacific = "MOD021KM.A2010183.2240.061.2010183141919";

}  // namespace

// Every test works on its own copy of the granules folder and its own settings store, both filled
// by init(). The window is not opened there, so a test can still change a stored setting or remove
// a granule first and must then call f->Open(). The run is judged by the message shown, by the
// parameter files beside the granules and by the setting stored afterwards.
class OutsideAoiWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> f;
    // Ends with a separator, so a file name can be appended directly.
    QString folder;

    QCheckBox* SkipBox() const { return f->Find<QCheckBox>("chkSkipOutsideAoi"); }

    // Sets the AOI in the AOI window and clicks the button; true when that showed one message.
    bool RunWithTheAoi(const QStringList& northEastSouthWest, const char* button = "start") {
        // This click must come first, because the next line dereferences the AOI window.
        f->Click("cmdAOI");
        Form2& aoi = *f->window->aoiWindow();
        // The same order as the strings in northEastSouthWest, which must hold at least four.
        const char* const fields[] = {"txtNorth", "txtEast", "txtSouth", "txtWest"};
        for (int i = 0; i < 4; ++i)
            f->Type(aoi.findChild<QLineEdit*>(QString::fromLatin1(fields[i])), northEastSouthWest[i]);
        aoi.findChild<QPushButton*>(QStringLiteral("cmdSetAOI"))->click();
        // Drops whatever was shown while the AOI was being set, so the count below covers the
        // button's click alone.
        f->desktop.messages.clear();
        f->Click(button);
        // False for no message and for several. After true, messages[0] exists and is the answer
        // to the click.
        return f->desktop.messages.size() == 1;
    }

    // North 60, east 60, south 40, west 10: a box from 40 to 60 degrees north and 10 to 60 degrees
    // east.
    bool RunOverEurope() { return RunWithTheAoi({"60", "60", "40", "10"}); }

    bool HasParameters(const char* granule) const { return QFile::exists(folder + granule + QStringLiteral(".prm")); }

private slots:
    // Qt Test calls this before every test function and before each of its data rows, so no row
    // sees the settings or files of another.
    void init() {
        f = std::make_unique<WindowFixture>();
        folder = f->granulesDir.path() + QDir::separator();
        testing::CopyHdfFolder("granules", std::filesystem::path(f->granulesDir.path().toStdU16String()));
        f->store.StoreSetting(kSourceDirSetting, folder);
        f->store.StoreSetting(kModTypeSetting, "MOD021KM");
        f->store.StoreSetting(kBandsSetting, "1");
    }
    void cleanup() { f.reset(); }

    void theBoxIsCheckedUntilUncheckedAndStored_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("checked");
        // A null string, not an empty one: the test asks isNull() and then stores nothing, which
        // leaves the default to decide.
        QTest::newRow("nothing stored") << QString() << true;
        QTest::newRow("stored checked") << QStringLiteral("1") << true;
        QTest::newRow("stored unchecked") << QStringLiteral("0") << false;
    }

    void theBoxIsCheckedUntilUncheckedAndStored() {
        QFETCH(QString, stored);
        QFETCH(bool, checked);
        if (!stored.isNull()) f->store.StoreSetting(kSkipOutsideAoiSetting, stored);
        f->Open();
        QCOMPARE(SkipBox()->text(), QString("Skip granules outside the AOI"));
        QCOMPARE(SkipBox()->isChecked(), checked);
    }

    void theRunLeavesOutTheGranulesThatMissTheAoiAndNamesThem() {
        f->Open();
        QVERIFY(RunOverEurope());
        const testing::ShownMessage& shown = f->desktop.messages[0];
        QCOMPARE(shown.text, QString("Done!"));
        // The comma after the first name shows that the list goes on to the other skipped
        // granules.
        QVERIFY2(shown.detail.contains("\nSkipped, outside the area of interest (3): " + QString(kOverThePacific) +
                                       ".hdf, "),
                 qPrintable(shown.detail));
        // A granule whose footprint can't be told stays in the batch and is reported apart from
        // the three skipped ones.
        QVERIFY(shown.detail.contains("\nFootprint unknown, kept (1): MOD021KM.A2010185.0000.061.2010183141919.hdf"));
        QVERIFY(HasParameters(kOverEurope));
        QVERIFY(!HasParameters(kOverThePacific));
        // init() stores nothing under this key, so the "1" was written by the window.
        QCOMPARE(f->store.ReadSetting(kSkipOutsideAoiSetting), QString("1"));
    }

    // Nothing is started, and the click is answered.
    void runBatchSaysWhenNoGranuleReachesTheAoi_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("Create Batch") << QStringLiteral("start");
        QTest::newRow("Run Batch") << QStringLiteral("cmdRun");
    }

    void runBatchSaysWhenNoGranuleReachesTheAoi() {
        QFETCH(QString, button);
        // This granule's footprint is unknown, so it would be kept for any AOI and the batch would
        // not be empty.
        QFile::remove(folder + "MOD021KM.A2010185.0000.061.2010183141919.hdf");
        f->Open();
        // A box from 50 to 60 degrees south and 20 to 30 degrees west, which none of the remaining
        // granules reaches.
        QVERIFY(RunWithTheAoi({"-50", "-20", "-60", "-30"}, qPrintable(button)));
        QCOMPARE(f->desktop.messages[0].text, QString("No granule reaches the area of interest. Exiting"));
        QVERIFY(f->window->runner() == nullptr);
        QVERIFY(!HasParameters(kOverEurope));
    }

    void uncheckedTheRunKeepsEveryGranuleAndTheChoiceIsStored() {
        f->Open();
        // The box starts checked, as nothing is stored, so one click unchecks it.
        SkipBox()->click();
        QVERIFY(RunOverEurope());
        QVERIFY(!f->desktop.messages[0].detail.contains("area of interest"));
        QVERIFY(!f->desktop.messages[0].detail.contains("Footprint unknown"));
        // The same AOI leaves this granule without a parameter file when the box is checked.
        QVERIFY(HasParameters(kOverThePacific));
        QCOMPARE(f->store.ReadSetting(kSkipOutsideAoiSetting), QString("0"));
    }
};

}  // namespace tervanta

// The generated main() creates the application and runs the private slots. The .moc file is
// included below because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(tervanta::OutsideAoiWindowTest)
#include "outside_aoi_window_test.moc"
