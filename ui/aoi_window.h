#pragma once

// Form2: the area of interest, the latitude/longitude rectangle every parameter file subsets to.

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tervanta {

class SettingsStore;

class Form2 : public QWidget {
    Q_OBJECT

public:
    explicit Form2(SettingsStore& store);

    QString north() const;
    QString east() const;
    QString south() const;
    QString west() const;

    // Puts the stored subset, when there is one, into the four fields.
    void ReadStoredSubset();

signals:
    // "Set AOI" stored the fields and hid this window.
    void aoiSet();
    // The close box unloaded this window; its fields are gone.
    void unloaded();
    void fieldsEdited();

private slots:
    void cmdSetAOI_Click();
    void cmdSetNull_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void StoreSubset();

    SettingsStore& store_;
    QLabel* Label1;
    QLineEdit* txtNorth;
    QLabel* Label2;
    QLineEdit* txtWest;
    QLineEdit* txtEast;
    QLabel* Label4;
    QLabel* Label3;
    QLineEdit* txtSouth;
    QPushButton* cmdSetNull;
    QPushButton* cmdSetAOI;
};

}  // namespace tervanta
