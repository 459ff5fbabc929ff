/*
 * Opens the main window and then the AOI window, and compares the size of each visible label and
 * button with the size its own hints ask for. ClippedCaptions returns the offenders as text, so a
 * failed comparison with the empty list prints their names and sizes. The application's font is
 * changed before the windows are built and put back after the fixture is gone.
 */
#include <QApplication>
#include <QLayout>

#include "tests/ui/window_fixture.h"

namespace tervanta {

using testing::WindowFixture;

// Every caption shown has at least the room its text needs, in the default font and in a large one.
class LayoutTest : public QObject {
    Q_OBJECT

    static QStringList ClippedCaptions(QWidget& window) {
        QStringList clipped;
        QList<QWidget*> captioned;
        for (QLabel* label : window.findChildren<QLabel*>()) captioned << label;
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) captioned << button;
        for (QWidget* widget : captioned) {
            // A hidden caption has no room to lack.
            if (!widget->isVisibleTo(&window)) continue;
            // The larger of the two hints counts in each direction, so a caption fails if it is
            // too narrow or too low for either.
            const QSize needed = widget->minimumSizeHint().expandedTo(widget->sizeHint());
            if (widget->width() < needed.width() || widget->height() < needed.height()) {
                clipped << QStringLiteral("%1 %2x%3 < %4x%5")
                               .arg(widget->objectName())
                               .arg(widget->width())
                               .arg(widget->height())
                               .arg(needed.width())
                               .arg(needed.height());
            }
        }
        return clipped;
    }

private slots:
    void noCaptionIsClipped_data() {
        QTest::addColumn<int>("pointSize");
        // Zero leaves the application's font as it is.
        QTest::newRow("default font") << 0;
        QTest::newRow("large font") << 20;
    }

    void noCaptionIsClipped() {
        QFETCH(int, pointSize);
        const QFont original = QApplication::font();
        if (pointSize > 0) {
            QFont large = original;
            large.setPointSize(pointSize);
            QApplication::setFont(large);
        }
        {
            // The fixture lives in its own block, so its windows are destroyed before the font
            // changes back.
            WindowFixture f;
            // The note that says so takes its room too.
            f.desktop.installedTools = {f.granulesDir.path() + "/MRTSwath/bin/", f.granulesDir.path() + "/QGIS/"};
            Form1& window = f.Open();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QCOMPARE(ClippedCaptions(window), QStringList());
            // With this constraint the layout holds the window at its size hint, so nobody can
            // shrink it until captions are cut.
            QCOMPARE(window.layout()->sizeConstraint(), QLayout::SetFixedSize);

            f.Click("cmdAOI");
            Form2& aoi = *window.aoiWindow();
            QVERIFY(QTest::qWaitForWindowExposed(&aoi));
            QCOMPARE(ClippedCaptions(aoi), QStringList());
        }
        QApplication::setFont(original);
    }
};

}  // namespace tervanta

QTEST_MAIN(tervanta::LayoutTest)
#include "layout_test.moc"
