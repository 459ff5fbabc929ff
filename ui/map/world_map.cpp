#include "ui/map/world_map.h"

#include <QFile>
#include <QPolygonF>
#include <algorithm>
#include <optional>

namespace tervanta {
namespace {

constexpr QByteArrayView kMagic("TVWM");
constexpr int kVersion = 1;
constexpr double kUnitsPerDegree = 1000;
// The pieces of border are this many points long at most.
constexpr int kBorderPiecePoints = 32;

struct Point {
    qint64 x = 0;
    qint64 y = 0;
};

// Reads the file front to back; past its end every read fails and the reader remembers where.
class MapDataReader {
public:
    explicit MapDataReader(const QByteArray& data) : data_(data) {}

    bool Failed() const { return failed_; }
    qsizetype Offset() const { return offset_; }
    bool AtEnd() const { return offset_ == data_.size(); }

    bool Expect(QByteArrayView bytes) {
        if (failed_ || data_.size() - offset_ < bytes.size() ||
            QByteArrayView(data_).sliced(offset_, bytes.size()) != bytes) {
            failed_ = true;
            return false;
        }
        offset_ += bytes.size();
        return true;
    }

    quint8 Byte() {
        if (failed_ || offset_ >= data_.size()) {
            failed_ = true;
            return 0;
        }
        return static_cast<quint8>(data_[offset_++]);
    }

    quint64 Varint() {
        quint64 value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const quint8 byte = Byte();
            value |= quint64{byte & 0x7Fu} << shift;
            if ((byte & 0x80) == 0) return value;
        }
        failed_ = true;
        return 0;
    }

    qint64 SignedVarint() {
        const quint64 zigzag = Varint();
        return static_cast<qint64>(zigzag >> 1) ^ -static_cast<qint64>(zigzag & 1);
    }

    // A count of things each at least one byte long, so a bad count cannot ask for more memory
    // than the file could fill.
    qsizetype Count() {
        const quint64 count = Varint();
        if (count > static_cast<quint64>(data_.size() - offset_)) {
            failed_ = true;
            return 0;
        }
        return static_cast<qsizetype>(count);
    }

    std::vector<Point> Points() {
        std::vector<Point> points(static_cast<size_t>(Count()));
        Point at;
        for (Point& point : points) {
            at.x += SignedVarint();
            at.y += SignedVarint();
            point = at;
        }
        return points;
    }

private:
    const QByteArray& data_;
    qsizetype offset_ = 0;
    bool failed_ = false;
};

QPointF Degrees(const Point& point) { return {point.x / kUnitsPerDegree, point.y / kUnitsPerDegree}; }

// An edge along one side of the cell is where the script cut the land into cells or at the
// antimeridian or the pole: no coast.
bool RunsAlongSide(const Point& a, const Point& b, qint64 west, qint64 south, qint64 east, qint64 north) {
    return (a.x == b.x && (a.x == west || a.x == east)) || (a.y == b.y && (a.y == south || a.y == north));
}

void AddRing(MapCell& cell, const std::vector<Point>& ring, qint64 west, qint64 south, qint64 size) {
    if (ring.size() < 3) return;
    QPolygonF polygon;
    polygon.reserve(static_cast<qsizetype>(ring.size()));
    for (const Point& point : ring) polygon << Degrees(point);
    cell.land.addPolygon(polygon);
    cell.land.closeSubpath();

    bool drawing = false;
    for (size_t i = 0; i < ring.size(); ++i) {
        const Point& from = ring[i];
        const Point& to = ring[(i + 1) % ring.size()];
        if (RunsAlongSide(from, to, west, south, west + size, south + size)) {
            drawing = false;
            continue;
        }
        if (!drawing) cell.coast.moveTo(Degrees(from));
        cell.coast.lineTo(Degrees(to));
        drawing = true;
    }
}

void AddBorder(MapLevel& level, const std::vector<Point>& line) {
    for (size_t start = 0; start + 1 < line.size(); start += kBorderPiecePoints - 1) {
        const size_t end = std::min(line.size(), start + kBorderPiecePoints);
        MapBorder piece;
        piece.line.moveTo(Degrees(line[start]));
        for (size_t i = start + 1; i < end; ++i) piece.line.lineTo(Degrees(line[i]));
        piece.area = piece.line.boundingRect();
        level.borders.push_back(std::move(piece));
    }
}

MapLevel ReadLevel(MapDataReader& reader) {
    MapLevel level;
    level.scaleMillions = reader.Byte();
    const qint64 cellSize = reader.Byte() * static_cast<qint64>(kUnitsPerDegree);
    level.reachPixelsPerDegree = static_cast<double>(reader.Varint());
    const qsizetype cellCount = reader.Count();
    for (qsizetype c = 0; c < cellCount && !reader.Failed(); ++c) {
        const qint64 west = static_cast<qint64>(reader.Varint()) * cellSize - 180 * qint64{1000};
        const qint64 south = static_cast<qint64>(reader.Varint()) * cellSize - 90 * qint64{1000};
        MapCell cell;
        cell.area = QRectF(Degrees({west, south}), Degrees({west + cellSize, south + cellSize}));
        cell.land.setFillRule(Qt::OddEvenFill);
        const qsizetype ringCount = reader.Count();
        for (qsizetype r = 0; r < ringCount && !reader.Failed(); ++r)
            AddRing(cell, reader.Points(), west, south, cellSize);
        level.cells.push_back(std::move(cell));
    }
    const qsizetype borderCount = reader.Count();
    for (qsizetype b = 0; b < borderCount && !reader.Failed(); ++b) AddBorder(level, reader.Points());
    return level;
}

}  // namespace

const MapLevel* WorldMap::LevelFor(double pixelsPerDegree) const {
    for (const MapLevel& level : levels) {
        if (level.reachPixelsPerDegree == 0 || pixelsPerDegree <= level.reachPixelsPerDegree) return &level;
    }
    return levels.empty() ? nullptr : &levels.back();
}

WorldMap ReadWorldMap(const QByteArray& data) {
    WorldMap map;
    MapDataReader reader(data);
    if (!reader.Expect(kMagic) || reader.Byte() != kVersion) {
        map.error = QStringLiteral("not map data of version %1").arg(kVersion);
        return map;
    }
    const int levelCount = reader.Byte();
    for (int i = 0; i < levelCount && !reader.Failed(); ++i) map.levels.push_back(ReadLevel(reader));
    if (reader.Failed() || !reader.AtEnd()) {
        map.levels.clear();
        map.error = QStringLiteral("map data cut short or damaged at byte %1").arg(reader.Offset());
    }
    return map;
}

const WorldMap& StoredWorldMap() {
    static const WorldMap map = [] {
        QFile file(QStringLiteral(":/map/world-map.bin"));
        WorldMap read = file.open(QIODevice::ReadOnly) ? ReadWorldMap(file.readAll()) : WorldMap{};
        if (read.levels.empty()) {
            if (read.error.isEmpty()) read.error = file.errorString();
            qWarning("The world map cannot be drawn: %s: %s", qPrintable(file.fileName()), qPrintable(read.error));
        }
        return read;
    }();
    return map;
}

}  // namespace tervanta
