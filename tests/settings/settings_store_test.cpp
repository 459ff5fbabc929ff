#include "settings/settings_store.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace tervanta {

class SettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void neverStoredValueReadsEmpty() {
        QTemporaryDir dir;
        const SettingsStore store(dir.filePath("settings.ini"));
        QCOMPARE(store.ReadSetting("Directories", "Source Dir"), QString());
    }

    void storedValuesSurviveANewStoreOnTheSameFile() {
        QTemporaryDir dir;
        {
            SettingsStore store(dir.filePath("settings.ini"));
            store.StoreSetting(kBandsSetting, "1 0  1 ");
            store.StoreSetting(kSourceDirSetting, "/data/modis/");
            store.StoreSetting(kSubsetSetting, "60;50;50;30");
        }
        const SettingsStore reopened(dir.filePath("settings.ini"));
        QCOMPARE(reopened.ReadSetting("Keys", "Bands"), QString("1 0  1 "));
        QCOMPARE(reopened.ReadSetting("Directories", "Source Dir"), QString("/data/modis/"));
        QCOMPARE(reopened.ReadSetting("Keys", "Subset"), QString("60;50;50;30"));
    }

    void keysKeepTheirSectionsAndSpaces() {
        QTemporaryDir dir;
        SettingsStore store(dir.filePath("settings.ini"));
        store.StoreSetting("Files", "Resample", "C:\\MRTSwath\\bin\\");
        store.StoreSetting("Files", "FWToolsDir", "C:\\FWTools\\bin\\");
        store.StoreSetting("Keys", "MODType", "MOD021KM");
        store.StoreSetting("Directories", "Source Dir", "D:\\modis\\");
        const QSettings raw(dir.filePath("settings.ini"), QSettings::IniFormat);
        QCOMPARE(raw.childGroups(), (QStringList{"Directories", "Files", "Keys"}));
        QCOMPARE(raw.value("Directories/Source Dir").toString(), QString("D:\\modis\\"));
        QCOMPARE(raw.value("Files/Resample").toString(), QString("C:\\MRTSwath\\bin\\"));
    }

    void laterStoreReplacesTheValue() {
        QTemporaryDir dir;
        SettingsStore store(dir.filePath("settings.ini"));
        store.StoreSetting(kModTypeSetting, "MOD14");
        store.StoreSetting(kModTypeSetting, "");
        QCOMPARE(store.ReadSetting(kModTypeSetting), QString());
    }
};

}  // namespace tervanta

QTEST_GUILESS_MAIN(tervanta::SettingsStoreTest)
#include "settings_store_test.moc"
