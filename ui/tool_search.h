#pragma once

// Where swath2grid and gdal_merge.py usually are, for a first start that has no folders stored:
// MRTSwath where its installer puts it, GDAL as QGIS, OSGeo4W or FWTools install it, and on
// Linux and macOS the PATH.

#include <QString>
#include <QStringList>

namespace tervanta {

struct ToolPlaces {
    QStringList driveRoots;      // the top of each fixed drive: "C:/", "D:/"
    QStringList programFolders;  // "C:/Program Files", "C:/Program Files (x86)"
    QString systemDrive;         // where OSGeo4W's installer puts its tree: "C:/"
    QStringList pathFolders;     // the folders of the PATH, in its order
};

// This computer's places: on Windows its drives and Program Files folders, elsewhere its PATH.
ToolPlaces UsualToolPlaces();

// Folder texts, empty where nothing was found.
struct FoundTools {
    QString mrtFolder;   // holds swath2grid
    QString gdalFolder;  // holds gdal_merge.py
};

// The first folder that holds each tool: swath2grid in MRTSwath*\bin at the top of a drive, then
// in a Program Files folder; gdal_merge.py in QGIS *\apps\Python*\Scripts of a Program Files
// folder, then OSGeo4W*\apps\Python*\Scripts on the system drive, then FWTools*\bin of a Program
// Files folder; then either on the PATH. Of several versions the newest comes first.
FoundTools FindTools(const ToolPlaces& places);

}  // namespace tervanta
