#pragma once

// Form2: the area of interest, the latitude/longitude rectangle every parameter file subsets to,
// typed into four fields or drawn on the world map beneath them; each follows the other.

#include <QWidget>
#include <vector>

#include "ui/map/footprint_loader.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tervanta {

class AoiMap;
class FootprintCache;
class SettingsStore;

class Form2 : public QWidget {
    Q_OBJECT

public:
    // Footprints are read through the cache, which the main window's runs share.
    Form2(SettingsStore& store, FootprintCache& footprints);

    QString north() const;
    QString east() const;
    QString south() const;
    QString west() const;

    // Puts the stored subset, when there is one, into the four fields.
    void ReadStoredSubset();
    // Reads these granules' footprints, off this window's thread, and draws them on the map.
    void ShowGranules(std::vector<GranuleFiles> granules);
    bool IsReadingFootprints() const { return footprintLoader_.IsLoading(); }

signals:
    // "Set AOI" stored the fields and hid this window.
    void aoiSet();
    // The close box unloaded this window; its fields are gone.
    void unloaded();
    void fieldsEdited();

private slots:
    void cmdSetAOI_Click();
    void cmdSetNull_Click();
    void mapAOI_Edited(double west, double south, double east, double north);
    void mapAOI_PointerMoved(double longitude, double latitude);

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void StoreSubset();
    // The map shows the AOI the run would read from the fields, and the footprints that reach it.
    void ShowFieldsOnMap();
    void RestoreSize();
    void ShowFootprintsRead(const std::vector<GranuleFootprint>& footprints);
    void ShowFootprintProgress(int done, int total);
    void ShowFootprintCounts();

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
    AoiMap* mapAOI;
    QLabel* lblFootprints;
    QProgressBar* barFootprints;
    QLabel* lblNoFootprint;
    QLabel* lblCursor;
    FootprintLoader footprintLoader_;
    // Set while the map's rectangle is written into the fields, which then need not move it.
    bool followingMap_ = false;
};

}  // namespace tervanta
