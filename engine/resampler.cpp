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

double Cross(double ax, double ay, double bx, double by, double px, double py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

bool InTriangle(const double* u, const double* v, int a, int b, int c, double pu, double pv) {
    const double d1 = Cross(u[a], v[a], u[b], v[b], pu, pv);
    const double d2 = Cross(u[b], v[b], u[c], v[c], pu, pv);
    const double d3 = Cross(u[c], v[c], u[a], v[a], pu, pv);
    return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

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
    std::vector<double> u, v;  // output pixel coordinates: pixel (i, j)'s centre is (i, j)
};

SwathResampler::SwathResampler(const SwathGeolocation& geolocation, const MapProjection& projection,
                               const RasterGrid& grid)
    : geolocation_(geolocation), projection_(projection), grid_(grid) {}

void SwathResampler::FindScanRanges(unsigned threads) {
    // A footprint's image is bounded by the image of its outline.
    const SwathGeolocation& geolocation = geolocation_;
    scanRanges_.resize(geolocation.Scans());
    const std::size_t width = geolocation.Columns() + 2, height = geolocation.ScanRows() + 2;
    std::vector<std::vector<Ecef>> points(threads);
    ParallelFor(scanRanges_.size(), threads, [&](std::size_t scan, unsigned worker) {
        geolocation.ExtendedScan(static_cast<std::uint32_t>(scan), points[worker]);
        ScanRange range{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
        const auto take = [&](std::size_t index) {
            double longitude = 0, latitude = 0;
            LonLatOf(points[worker][index], longitude, latitude);
            const double row = (grid_.originY - projection_.Forward(longitude, latitude).y) / grid_.pixelSize - 0.5;
            if (std::isfinite(row)) {
                range.top = std::min(range.top, row);
                range.bottom = std::max(range.bottom, row);
            }
        };
        for (std::size_t column = 0; column < width; ++column) {
            take(column);
            take((height - 1) * width + column);
        }
        for (std::size_t row = 1; row + 1 < height; ++row) {
            take(row * width);
            take(row * width + width - 1);
        }
        scanRanges_[scan] = range;
    });
}

void SwathResampler::ProjectScan(std::uint32_t scan, ScanBuffers& buffers) const {
    geolocation_.ExtendedScan(scan, buffers.points);
    buffers.u.resize(buffers.points.size());
    buffers.v.resize(buffers.points.size());
    for (std::size_t i = 0; i < buffers.points.size(); ++i) {
        double longitude = 0, latitude = 0;
        LonLatOf(buffers.points[i], longitude, latitude);
        const MapPoint p = projection_.Forward(longitude, latitude);
        buffers.u[i] = (p.x - grid_.originX) / grid_.pixelSize - 0.5;
        buffers.v[i] = (grid_.originY - p.y) / grid_.pixelSize - 0.5;
    }
}

void SwathResampler::MapScan(std::uint32_t scan, std::uint32_t firstRow, std::uint32_t rows,
                             const OutputCentres& centres, ScanBuffers& buffers, NearestMap& nearest) const {
    const int scanRows = static_cast<int>(geolocation_.ScanRows());
    const int columns = static_cast<int>(geolocation_.Columns());
    const std::size_t width = columns + 2;
    const double period =
        projection_.Kind() == ProjectionKind::Geographic ? 360 / grid_.pixelSize : 0;  // output pixels
    const std::uint32_t firstIndex = scan * static_cast<std::uint32_t>(scanRows * columns);
    const auto real = [&](int row, int column) -> const Ecef& {
        return buffers.points[(row + 1) * width + column + 1];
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
    for (int i = 0; i <= scanRows; ++i) {
        for (int j = 0; j <= columns; ++j) {
            const std::size_t corner[4] = {i * width + j, i * width + j + 1, (i + 1) * width + j + 1,
                                           (i + 1) * width + j};
            double u[4], v[4];
            bool known = true;
            for (int k = 0; k < 4; ++k) {
                u[k] = buffers.u[corner[k]];
                v[k] = buffers.v[corner[k]];
                known = known && std::isfinite(u[k]) && std::isfinite(v[k]);
                if (period > 0 && k > 0) u[k] -= period * std::round((u[k] - u[0]) / period);
            }
            if (!known) continue;
            const auto [uMin, uMax] = std::minmax({u[0], u[1], u[2], u[3]});
            const auto [vMin, vMax] = std::minmax({v[0], v[1], v[2], v[3]});
            if (uMax - uMin > kFoldedQuad || vMax - vMin > kFoldedQuad) continue;
            const double top = std::max(std::ceil(vMin), static_cast<double>(firstRow));
            const double bottom = std::min(std::floor(vMax), lastRow);
            const double left = std::max(std::ceil(uMin), 0.0);
            const double right = std::min(std::floor(uMax), lastColumn);
            for (double row = top; row <= bottom; ++row) {
                for (double column = left; column <= right; ++column) {
                    if (!InTriangle(u, v, 0, 1, 2, column, row) && !InTriangle(u, v, 0, 2, 3, column, row)) continue;
                    const std::uint64_t candidate = nearestPixel(centres.At(column, row), i, j);
                    KeepNearer(nearest[static_cast<std::size_t>(row - firstRow) * grid_.width +
                                       static_cast<std::size_t>(column)],
                               candidate);
                }
            }
        }
    }
}

void SwathResampler::MapRows(std::uint32_t firstRow, std::uint32_t rows, unsigned threads, NearestMap& map) {
    threads = std::max(threads, 1u);
    // Every scan may meet the whole grid; a strip of it is met by the scans whose range meets it.
    const bool wholeGrid = firstRow == 0 && rows == grid_.height;
    if (!wholeGrid && scanRanges_.empty()) FindScanRanges(threads);
    std::vector<std::uint32_t> scans;
    for (std::uint32_t scan = 0; scan < geolocation_.Scans(); ++scan) {
        if (wholeGrid || (scanRanges_[scan].bottom >= firstRow - 1.0 && scanRanges_[scan].top <= firstRow + rows)) {
            scans.push_back(scan);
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
    ParallelFor(scans.size(), threads, [&](std::size_t k, unsigned worker) {
        ProjectScan(scans[k], buffers[worker]);
        MapScan(scans[k], firstRow, rows, centres, buffers[worker], map);
    });
}

}  // namespace tervanta
