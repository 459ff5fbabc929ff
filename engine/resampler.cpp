#include "engine/resampler.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>

#include "engine/parallel_for.h"

namespace tervanta {
namespace {

// A quadrilateral of the mesh wider than this many output pixels straddles the projection's cut
// or a pole: its corners are neighbours on the ground but not in the output.
constexpr double kFoldedQuad = 1000;
constexpr std::uint64_t kUncovered = std::numeric_limits<std::uint64_t>::max();

double SquaredChord(const Ecef& a, const Ecef& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Whether output pixel centres lie in a quadrilateral of the mesh, that is in its triangle
// (0, 1, 2) or (0, 2, 3), tested along a row of pixels. Each side's signed area with the point is
// affine in the point's column, so a step along the row adds a constant to it. Both triangles
// take the diagonal's area, with opposite signs, so that no point on it falls between them.
class QuadTest {
public:
    QuadTest(const double* u, const double* v) : u_(u), v_(v) {}

    void StartRow(double column, double row) {
        constexpr int kFrom[5] = {0, 1, 2, 2, 3}, kTo[5] = {1, 2, 0, 3, 0};
        for (int side = 0; side < 5; ++side) {
            const int a = kFrom[side], b = kTo[side];
            area_[side] = (u_[b] - u_[a]) * (row - v_[a]) - (v_[b] - v_[a]) * (column - u_[a]);
            step_[side] = v_[a] - v_[b];
        }
    }
    void Step() {
        for (int side = 0; side < 5; ++side) area_[side] += step_[side];
    }
    bool Inside() const {
        const double s01 = area_[0], s12 = area_[1], s20 = area_[2], s23 = area_[3], s30 = area_[4];
        return (s01 >= 0 && s12 >= 0 && s20 >= 0) || (s01 <= 0 && s12 <= 0 && s20 <= 0) ||
               (s20 <= 0 && s23 >= 0 && s30 >= 0) || (s20 >= 0 && s23 <= 0 && s30 <= 0);
    }

private:
    const double *u_, *v_;
    double area_[5], step_[5];
};

// Keeps the smaller of two (distance, input pixel) pairs; distances are not negative, so their
// float bits order as they do.
void KeepNearer(std::uint64_t& slot, std::uint64_t candidate) {
    std::atomic_ref<std::uint64_t> atomic(slot);
    std::uint64_t held = atomic.load(std::memory_order_relaxed);
    while (candidate < held && !atomic.compare_exchange_weak(held, candidate, std::memory_order_relaxed)) {
    }
}

}  // namespace

// Where the centres of a strip's output pixels lie on the ground. Geographic grids take the sines
// and cosines of their rows and columns from tables, since they are separable; other grids are
// inverted pixel by pixel.
class SwathResampler::OutputCentres {
public:
    OutputCentres(const MapProjection& projection, const RasterGrid& grid, std::uint32_t firstRow, std::uint32_t rows)
        : projection_(projection), grid_(grid), firstRow_(firstRow) {
        if (projection.Kind() != ProjectionKind::Geographic) return;
        for (std::uint32_t column = 0; column < grid.width; ++column) {
            const Ecef onEquator = EcefOf(grid.originX + (column + 0.5) * grid.pixelSize, 0);
            const double radius = std::hypot(onEquator.x, onEquator.y);
            columns_.push_back({onEquator.x / radius, onEquator.y / radius});
        }
        for (std::uint32_t row = firstRow; row < firstRow + rows; ++row) {
            const Ecef onMeridian = EcefOf(0, grid.originY - (row + 0.5) * grid.pixelSize);
            rows_.push_back({onMeridian.x, onMeridian.z});
        }
    }

    Ecef At(double column, double row) const {
        if (!rows_.empty()) {
            const auto [cosLon, sinLon] = columns_[static_cast<std::size_t>(column)];
            const auto [distance, z] = rows_[static_cast<std::size_t>(row) - firstRow_];
            return {distance * cosLon, distance * sinLon, z};
        }
        const MapPoint lonLat = projection_.Inverse(grid_.originX + (column + 0.5) * grid_.pixelSize,
                                                    grid_.originY - (row + 0.5) * grid_.pixelSize);
        return EcefOf(lonLat.x, lonLat.y);
    }

private:
    const MapProjection& projection_;
    const RasterGrid& grid_;
    std::uint32_t firstRow_;
    std::vector<std::pair<double, double>> columns_, rows_;
};

struct SwathResampler::ScanBuffers {
    std::vector<Ecef> points;
    std::vector<LonLat> lonLats;
    std::vector<double> u, v;  // output pixel coordinates: pixel (i, j)'s centre is (i, j)
};

SwathResampler::SwathResampler(const SwathGeolocation& geolocation, const MapProjection& projection,
                               const RasterGrid& grid)
    : geolocation_(geolocation), projection_(projection), grid_(grid) {}

// A piece of a scan lies within the box around the image of its measured outline, widened by
// the largest step between neighbours on that outline: its pixels reach at most half a 1 km pixel
// beyond the measured positions. The box is not trusted, and the piece taken to meet every
// pixel, when a position on the outline is unknown or the outline comes near a pole: a footprint
// that holds a pole has higher latitudes inside than on its edge.
SwathResampler::ScanPiece SwathResampler::PieceOf(std::uint32_t scan, std::uint32_t first,
                                                  std::vector<LonLat>& outline) const {
    constexpr double kNearPole = 80;  // degrees; a scan is 25 km across at most
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const std::uint32_t factor = geolocation_.Factor();
    const std::uint32_t end = std::min(first + kPieceColumns * factor, geolocation_.Columns() + 1);
    ScanPiece piece{scan, first, end - first + 1, -kInfinity, kInfinity, -kInfinity, kInfinity};
    // Its quadrilaterals join pixels first - 1 to end - 1, which lie between these 1 km columns.
    const std::uint32_t firstCoarse = first == 0 ? 0 : (first - 1) / factor;
    const std::uint32_t lastCoarse = std::min((end - 1 + factor - 1) / factor, geolocation_.MeasuredColumns() - 1);
    if (!geolocation_.MeasuredOutline(scan, firstCoarse, lastCoarse, outline)) return piece;
    double top = kInfinity, bottom = -kInfinity, left = kInfinity, right = -kInfinity;
    double step = 0, lastU = 0, lastV = 0;
    for (std::size_t k = 0; k < outline.size(); ++k) {
        if (std::abs(outline[k].latitude) > kNearPole) return piece;
        const MapPoint p = projection_.Forward(outline[k].longitude, outline[k].latitude);
        const double u = (p.x - grid_.originX) / grid_.pixelSize - 0.5;
        const double v = (grid_.originY - p.y) / grid_.pixelSize - 0.5;
        if (!std::isfinite(u) || !std::isfinite(v)) return piece;
        top = std::min(top, v), bottom = std::max(bottom, v), left = std::min(left, u), right = std::max(right, u);
        if (k > 0) step = std::max({step, std::abs(u - lastU), std::abs(v - lastV)});
        lastU = u, lastV = v;
    }
    piece.top = top - step, piece.bottom = bottom + step, piece.left = left - step, piece.right = right + step;
    return piece;
}

void SwathResampler::FindPieces(unsigned threads) {
    const std::uint32_t factor = geolocation_.Factor();
    const std::uint32_t quads = geolocation_.Columns() + 1, perPiece = kPieceColumns * factor;
    const std::uint32_t perScan = (quads + perPiece - 1) / perPiece;
    pieces_.resize(std::size_t{geolocation_.Scans()} * perScan);
    std::vector<std::vector<LonLat>> outlines(threads);
    ParallelFor(geolocation_.Scans(), threads, [&](std::size_t scan, unsigned worker) {
        for (std::uint32_t k = 0; k < perScan; ++k) {
            pieces_[scan * perScan + k] = PieceOf(static_cast<std::uint32_t>(scan), k * perPiece, outlines[worker]);
        }
    });
}

void SwathResampler::ProjectPiece(const ScanPiece& piece, ScanBuffers& buffers) const {
    geolocation_.ExtendedScan(piece.scan, piece.firstColumn, piece.columns, buffers.points);
    geolocation_.LonLatsOf(piece.scan, piece.firstColumn, piece.columns, buffers.points, buffers.lonLats);
    buffers.u.resize(buffers.points.size());
    buffers.v.resize(buffers.points.size());
    for (std::size_t i = 0; i < buffers.points.size(); ++i) {
        const MapPoint p = projection_.Forward(buffers.lonLats[i].longitude, buffers.lonLats[i].latitude);
        buffers.u[i] = (p.x - grid_.originX) / grid_.pixelSize - 0.5;
        buffers.v[i] = (grid_.originY - p.y) / grid_.pixelSize - 0.5;
    }
}

void SwathResampler::MapPiece(const ScanPiece& piece, std::uint32_t firstRow, std::uint32_t rows,
                              const OutputCentres& centres, ScanBuffers& buffers, NearestMap& nearest) const {
    const int scanRows = static_cast<int>(geolocation_.ScanRows());
    const int columns = static_cast<int>(geolocation_.Columns());
    const int firstColumn = static_cast<int>(piece.firstColumn);
    const std::size_t width = piece.columns;
    const double period =
        projection_.Kind() == ProjectionKind::Geographic ? 360 / grid_.pixelSize : 0;  // output pixels
    const std::uint32_t firstIndex = piece.scan * static_cast<std::uint32_t>(scanRows * columns);
    const auto real = [&](int row, int column) -> const Ecef& {
        return buffers.points[(row + 1) * width + column + 1 - firstColumn];
    };
    // The pixel centre of this scan nearest to `target`: a corner of the quadrilateral holding it
    // (the scan's mesh is regular enough that no other is nearer).
    const auto nearestPixel = [&](const Ecef& target, int i, int j) {
        int bestRow = 0, bestColumn = 0;
        double best = std::numeric_limits<double>::infinity();
        for (int row = std::max(i - 1, 0); row <= std::min(i, scanRows - 1); ++row) {
            for (int column = std::max(j - 1, 0); column <= std::min(j, columns - 1); ++column) {
                const double d = SquaredChord(target, real(row, column));
                if (d < best) best = d, bestRow = row, bestColumn = column;
            }
        }
        const std::uint32_t index = firstIndex + static_cast<std::uint32_t>(bestRow * columns + bestColumn);
        return (std::uint64_t{std::bit_cast<std::uint32_t>(static_cast<float>(best))} << 32) | index;
    };
    const double lastRow = firstRow + rows - 1.0, lastColumn = grid_.width - 1.0;
    // Column by column of the scan, down its few rows: the output pixels of one column's
    // quadrilaterals share cache lines with the next column's.
    for (std::size_t local = 0; local + 1 < width; ++local) {
        const int j = firstColumn + static_cast<int>(local);
        for (int i = 0; i <= scanRows; ++i) {
            const std::size_t corner[4] = {i * width + local, i * width + local + 1, (i + 1) * width + local + 1,
                                           (i + 1) * width + local};
            double u[4], v[4];
            bool known = true;
            for (int k = 0; k < 4; ++k) {
                u[k] = buffers.u[corner[k]];
                v[k] = buffers.v[corner[k]];
                known = known && std::isfinite(u[k]) && std::isfinite(v[k]);
                // Corners on both sides of the antimeridian go to the same side (rarely needed,
                // so the rounding is only done then).
                if (period > 0 && std::abs(u[k] - u[0]) > period / 2) {
                    u[k] -= period * std::round((u[k] - u[0]) / period);
                }
            }
            if (!known) continue;
            const auto [uMin, uMax] = std::minmax({u[0], u[1], u[2], u[3]});
            const auto [vMin, vMax] = std::minmax({v[0], v[1], v[2], v[3]});
            if (uMax < 0 || uMin > lastColumn || vMax < firstRow || vMin > lastRow) continue;
            if (uMax - uMin > kFoldedQuad || vMax - vMin > kFoldedQuad) continue;
            const double top = std::max(std::ceil(vMin), static_cast<double>(firstRow));
            const double bottom = std::min(std::floor(vMax), lastRow);
            const double left = std::max(std::ceil(uMin), 0.0);
            const double right = std::min(std::floor(uMax), lastColumn);
            QuadTest inside(u, v);
            for (double row = top; row <= bottom; ++row) {
                std::uint64_t* entry = &nearest[static_cast<std::size_t>(row - firstRow) * grid_.width +
                                                static_cast<std::size_t>(left)];
                inside.StartRow(left, row);
                for (double column = left; column <= right; ++column, ++entry, inside.Step()) {
                    if (inside.Inside()) KeepNearer(*entry, nearestPixel(centres.At(column, row), i, j));
                }
            }
        }
    }
}

void SwathResampler::MapRows(std::uint32_t firstRow, std::uint32_t rows, unsigned threads, NearestMap& map) {
    threads = std::max(threads, 1u);
    if (pieces_.empty()) FindPieces(threads);
    std::vector<const ScanPiece*> pieces;
    for (const ScanPiece& piece : pieces_) {
        if (piece.bottom >= firstRow - 1.0 && piece.top <= firstRow + rows && piece.right >= -1.0 &&
            piece.left <= grid_.width) {
            pieces.push_back(&piece);
        }
    }
    map.resize(std::size_t{rows} * grid_.width);
    constexpr std::size_t kFillChunk = std::size_t{1} << 18;
    ParallelFor((map.size() + kFillChunk - 1) / kFillChunk, threads, [&](std::size_t chunk, unsigned) {
        std::fill(map.begin() + chunk * kFillChunk, map.begin() + std::min(map.size(), (chunk + 1) * kFillChunk),
                  kUncovered);
    });
    const OutputCentres centres(projection_, grid_, firstRow, rows);
    std::vector<ScanBuffers> buffers(threads);
    ParallelFor(pieces.size(), threads, [&](std::size_t k, unsigned worker) {
        ProjectPiece(*pieces[k], buffers[worker]);
        MapPiece(*pieces[k], firstRow, rows, centres, buffers[worker], map);
    });
}

}  // namespace tervanta
