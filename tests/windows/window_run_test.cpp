// A whole run from the main window on Windows: the window starts from the user's registry store,
// is driven like a person would, and writes into a folder whose path has spaces exactly the files
// that tervanta-batch.exe writes for the same inputs.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "settings/settings_store.h"
#include "tests/ui/fake_desktop.h"
#include "tests/windows/registry_tool.h"
#include "ui/aoi_window.h"
#include "ui/main_window.h"

namespace tervanta {

using testing::RegAdd;

// Lets the window and the command line program work on the same two granules in turn and compares
// what they wrote byte by byte. The window gets its inputs from registry values, clicks and
// typing, the program from its arguments, so a setting changed on one side has to be changed on
// the other. Both write into the same folder, and TakeWrittenFiles empties it of results in
// between. The last checks look for known inputs in the files, because two runs that ignored them
// alike would still agree.
class WindowRunTest : public QObject {
    Q_OBJECT

    static QByteArray Read(const QString& path) {
        QFile file(path);
        // qFatal, because QVERIFY leaves its function with a plain return and so cannot stand in
        // one that returns a value.
        if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
        return file.readAll();
    }

    // Each file the run wrote, by name; taken away, so that the next run starts from the granules.
    static QMap<QString, QByteArray> TakeWrittenFiles(const QString& folder) {
        // QMap orders its keys, so keys() lists the script before the parameter files, as '!'
        // sorts before 'M', whatever order the folder gives.
        QMap<QString, QByteArray> files;
        QDir dir(folder);
        for (const QString& name : dir.entryList({"*.prm", "*.bat"}, QDir::Files)) {
            files.insert(name, Read(dir.filePath(name)));
            // Removing while looping is fine here: entryList returned a finished list of names,
            // not a view of the folder.
            dir.remove(name);
        }
        return files;
    }

    // tervanta-batch.exe's path as CTest names it on the build machine, seen from Wine's drive Z:.
    static QString TervantaBatch() {
        const QString path = qEnvironmentVariable("TERVANTA_BATCH_EXE");
        // /build/tervanta-batch.exe, for example, becomes Z:\build\tervanta-batch.exe; a path
        // without a leading slash is returned unchanged.
        return path.startsWith('/') ? "Z:" + QDir::toNativeSeparators(path) : path;
    }

private slots:
    void initTestCase() {
        if (!testing::RunsUnderWine()) QSKIP("This test replaces the Tervanta registry key; it runs under Wine only");
        // An unset variable is caught here as well, with a message that names it, instead of as a
        // program that does not start later on.
        QVERIFY2(QFile::exists(TervantaBatch()), "set TERVANTA_BATCH_EXE to tervanta-batch.exe");
    }

    void cleanupTestCase() { testing::DeleteStoreKey(); }

    void createBatchWritesWhatTervantaBatchWrites() {
        // QTemporaryDir replaces the six X with characters of its own and removes the folder with
        // its contents when root goes out of scope.
        const QTemporaryDir root(QDir::tempPath() + "/tervanta window run XXXXXX");
        const QString folder = QDir::toNativeSeparators(root.filePath("MODIS granules July 2010")) + '\\';
        QVERIFY(QDir().mkpath(folder));
        // Two pairs, each a MOD021KM and a MOD03 file whose names share the A2010183.0520.005 part
        // and differ in the last number. Opening them for writing only creates them: they stay
        // empty.
        for (const char* name :
             {"MOD021KM.A2010183.0520.005.2010183141919.hdf", "MOD03.A2010183.0520.005.2010183123456.hdf",
              "MOD021KM.A2010184.0610.005.2010184141919.hdf", "MOD03.A2010184.0610.005.2010184123456.hdf"}) {
            QFile granule(folder + name);
            QVERIFY(granule.open(QIODevice::WriteOnly));
        }
        const QString mrt = R"(C:\Program Files\MRTSwath\bin\)";
        const QString gdal = R"(C:\Program Files\FWTools2.4.7\bin\)";
        // This class has no init slot, so the key is emptied here, before the window can read a
        // value left from elsewhere.
        testing::DeleteStoreKey();
        for (const testing::RegistryValue& entry : {
                 testing::RegistryValue{"Directories", "Source Dir", folder},
                 {"Files", "Resample", mrt},
                 {"Files", "FWToolsDir", gdal},
                 {"Keys", "MODType", "MOD021KM"},
                 {"Keys", "Subset", "48.5;12.25;47;11"},
             }) {
            RegAdd(entry);
        }

        SettingsStore store;
        testing::FakeDesktop desktop;
        Form1 window(store, desktop);
        window.show();
        QCOMPARE(window.findChild<QLineEdit*>("txtSourceDir")->text(), folder);
        window.findChild<QAbstractButton*>("optSin")->click();
        auto* bands = window.findChild<QLineEdit*>("txtBands");
        bands->clear();
        QTest::keyClicks(bands, "1 1 0 0 1");
        // The counterpart of --keep-params below. A click toggles the box, so the step depends on
        // the state the box starts in.
        window.findChild<QCheckBox*>("chkRemoveParams")->click();
        window.findChild<QPushButton*>("cmdAOI")->click();
        // Nothing is typed into the AOI fields: they are set as the stored Subset filled them.
        window.aoiWindow()->findChild<QPushButton*>("cmdSetAOI")->click();
        QTest::mouseClick(window.findChild<QPushButton*>("start"), Qt::LeftButton);
        // value(0) gives an empty message when none was shown, so the comparison fails instead of
        // reading past the list.
        QCOMPARE(desktop.messages.value(0).text, QString("Done!"));
        const QMap<QString, QByteArray> fromWindow = TakeWrittenFiles(folder);
        // Pins the names down before the second run, since two runs that wrote nothing would also
        // match each other.
        QCOMPARE(fromWindow.keys(), (QStringList{"!process-modis.bat", "MOD021KM.A2010183.0520.005.2010183141919.prm",
                                                 "MOD021KM.A2010184.0610.005.2010184141919.prm"}));

        QProcess batch;
        batch.start(
            TervantaBatch(),
            {"--product", "MOD021KM", "--bands", "1 1 0 0 1", "--projection",  "sinusoidal", "--resolution", "1000",
             "--mrt",     mrt,        "--gdal",  gdal,        "--north",       "48.5",       "--east",       "12.25",
             "--south",   "47",       "--west",  "11",        "--keep-params", "--script",   "bat",          folder});
        // Waits without a time limit, and returns false if the program could not be started. The
        // arguments went in as a list, so the paths with blanks needed no quotes.
        QVERIFY(batch.waitForFinished(-1));
        QCOMPARE(batch.exitCode(), 0);
        const QMap<QString, QByteArray> fromCommandLine = TakeWrittenFiles(folder);
        // Names first: the loop goes through the window's files only and would miss an additional
        // one from the command line.
        QCOMPARE(fromCommandLine.keys(), fromWindow.keys());
        for (const QString& name : fromWindow.keys()) {
            QVERIFY2(fromWindow[name] == fromCommandLine[name],
                     qPrintable(name + " differs:\n" + fromWindow[name] + "\ntervanta-batch.exe wrote:\n" +
                                fromCommandLine[name]));
        }
        // The inputs really came from the registry and the AOI window.
        QVERIFY(fromWindow["!process-modis.bat"].contains(("-pf=\"" + folder).toLocal8Bit()));
        // The corner is written as west, then north: 11 and 48.5 are the fourth and first parts of
        // the Subset 48.5;12.25;47;11.
        QVERIFY(fromWindow["MOD021KM.A2010183.0520.005.2010183141919.prm"].contains(
            "OUTPUT_SPACE_UPPER_LEFT_CORNER (LONG LAT) =  11 48.5\r\n"));
    }
};

}  // namespace tervanta

QTEST_MAIN(tervanta::WindowRunTest)
#include "window_run_test.moc"
