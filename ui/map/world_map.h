#pragma once

// The land, coastlines and country borders of Natural Earth at the scales the map draws, read
// once from the program's resource ":/map/world-map.bin" (scripts/make-map-data.py writes it)
// into painter paths in degrees, longitude as x and latitude as y.

#include <QByteArray>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <vector>

namespace tervanta {

// One square of the world: the land inside it and the coast that bounds that land, without the
// square's own sides.
struct MapCell {
    QRectF area;
    QPainterPath land;
    QPainterPath coast;
};

// A short piece of border, so that a map zoomed in draws only the pieces in view.
struct MapBorder {
    QRectF area;
    QPainterPath line;
};

struct MapLevel {
    // Natural Earth's scale, 1 : scaleMillions million.
    int scaleMillions = 0;
    // The closest zoom, in pixels per degree, this level is drawn at; 0 for any. Each level's
    // lines are simplified by a pixel at the closest the level before it reaches, so that every zoom
    // paints about as many points as the screen can show.
    double reachPixelsPerDegree = 0;
    std::vector<MapCell> cells;
    std::vector<MapBorder> borders;
};

struct WorldMap {
    // Coarsest first, each reaching closer than the one before it.
    std::vector<MapLevel> levels;
    // Why the data could not be read, else empty.
    QString error;

    // The level whose detail suits a map at this scale.
    const MapLevel* LevelFor(double pixelsPerDegree) const;
};

// Reads the map data that scripts/make-map-data.py writes.
WorldMap ReadWorldMap(const QByteArray& data);

// The program's own map data, read on first use.
const WorldMap& StoredWorldMap();

}  // namespace tervanta
