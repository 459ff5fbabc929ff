// Run Batch on a machine with neither MRTSwath nor GDAL: a first start chooses Tervanta's engine,
// and the window's run stacks every granule with the tervanta-swath installed beside it. The
// program lies in the build's folder of programs, beside tervanta-swath, as it is installed.

#include <QDir>
#include <QFile>
#include <QProcess>

#include "tests/ui/window_fixture.h"

namespace tervanta {

using testing::WindowFixture;

namespace {

const QStringList kKeys{"A2010183.0520", "A2010183.0525"};
constexpr int kRunTimeoutMs = 120000;

}  // namespace

class EngineRunWindowTest : public QObject {
    Q_OBJECT

private slots:
    void runBatchWithNeitherMrtSwathNorGdalStacksEveryGranule() {
        const QString generator = qEnvironmentVariable("TERVANTA_GRANULE_GENERATOR");
        if (generator.isEmpty()) QSKIP("TERVANTA_GRANULE_GENERATOR names no generator of synthetic granules");
        WindowFixture f;
        f.store.StoreSetting(kEngineSetting, QString());  // a first start, with no MRTSwath anywhere
        const QString folder = QDir::toNativeSeparators(f.granulesDir.path() + '/');
        for (const QString& key : kKeys) {
            QProcess writing;
            writing.start(QStringLiteral("/usr/bin/python3"),
                          {generator, QStringLiteral("granule"), folder, QStringLiteral("--scans"), QStringLiteral("4"),
                           QStringLiteral("--key"), key});
            QVERIFY(writing.waitForFinished(120000));
            QVERIFY2(writing.exitCode() == 0, writing.readAllStandardError().constData());
        }

        f.Open();
        QCOMPARE(f.Find<QComboBox>("cmbEngine")->currentData().toString(), QString("tervanta"));
        f.Click("optGeogr");
        f.Type(f.Field("txtSourceDir"), folder);
        f.ChooseProduct("MOD021KM");
        f.Type(f.Field("txtBands"), "1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 1");
        f.Click("cmdRun");

        QTRY_VERIFY_WITH_TIMEOUT(!f.desktop.messages.isEmpty(), kRunTimeoutMs);
        QCOMPARE(f.desktop.messages.back().text,
                 QString("Finished: reprojected 2 of 2 granules, stacked 2 of 2. Nothing failed."));
        for (const char* stack : {"A2010183_0520_res.tif", "A2010183_0525_res.tif"}) {
            QVERIFY2(QFile::exists(folder + stack), stack);
        }
    }
};

}  // namespace tervanta

QTEST_MAIN(tervanta::EngineRunWindowTest)
#include "engine_run_window_test.moc"
