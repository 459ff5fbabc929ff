// A Qt Test program with one test that fails, saying why: under Wine its words reach standard
// output only as run_under_wine.py runs it.

#include <QTest>

class FailingTest : public QObject {
    Q_OBJECT

private slots:
    void failsSayingWhy() { QFAIL("the reason this test failed"); }
};

QTEST_GUILESS_MAIN(FailingTest)
#include "failing_qt_test.moc"
