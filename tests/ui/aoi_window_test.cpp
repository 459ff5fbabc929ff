#include "tests/ui/window_fixture.h"

namespace tervanta {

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
        for (int i = 0; i < 6; ++i) {
            order << widget->objectName();
            do {
                widget = widget->nextInFocusChain();
            } while (widget->focusPolicy() == Qt::NoFocus);
        }
        QCOMPARE(order, (QStringList{"txtNorth", "txtEast", "txtWest", "txtSouth", "cmdSetAOI", "cmdSetNull"}));
        // No button answers Enter or Esc.
        for (QPushButton* button : aoi.findChildren<QPushButton*>()) {
            QVERIFY(!button->autoDefault() && !button->isDefault());
        }
    }
};

}  // namespace tervanta

QTEST_MAIN(tervanta::AoiWindowTest)
#include "aoi_window_test.moc"
