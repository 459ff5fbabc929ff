#!/usr/bin/python3
"""The brute-force reference a reprojection is judged by: for every output pixel of a GeoTIFF,
the input pixel truly nearest to its centre, among the pixels of every scan whose footprint
covers that centre.

  nearest_reference.py GEOTIFF GRANULE [--truth TRUTH.npz] [--sds NAME] [--bands B,B,...]
      Prints the figures of GEOTIFF against GRANULE (by default the product's own data set and,
      for the planes, the band N of a name ending in _bN.tif, else bands 0, 1, ... in order):
      covered pixels, the share right overall, in the bow-tie zones and elsewhere, the share of
      fill inside the swath and the pixels not fill outside it.

As a library: compare(GEOTIFF, GRANULE, truth, sds, bands) returns those Figures;
reference(GEOTIFF, TRUTH) the truly nearest input pixel (row, frame; -1 where uncovered) and the
number of scans covering each output pixel, arrays of the GeoTIFF's shape; Swath(TRUTH).nearest
does the same for any ECEF points. A large output is shared among up to 6 processes (a full
granule's 12 million pixels at 0.008 degree: about 30 s).

Output pixel centres come from the GeoTIFF's own geotransform and CRS, as GDAL reads them,
turned into WGS84 longitude and latitude by osr (the latitudes and longitudes of SNSOID's
sphere taken as WGS84's, without a datum shift).

Distance on the ground: the straight line between the points' ECEF positions on the WGS84
ellipsoid (at a few km the same order as along the surface).

Covered by a scan: a scan's footprint is the region of its pixels. Take its pixel centres
(rows_per_scan x frames, ECEF) as the nodes of a mesh and extend the mesh by half a pixel on
each side: a row of nodes before the first row at 1.5 P[0] - 0.5 P[1] and after the last at
1.5 P[n-1] - 0.5 P[n-2], then likewise a column before the first and after the last (the corners
so extended twice). A point is covered by the scan when it lies in one of the mesh's
quadrilaterals, whose edges are arcs of the planes through the Earth's centre and the edge's two
nodes: the point is on the same side of the four planes (within 0.1 mm of an edge counts as
inside). Covered by two (at the very edge, three) consecutive scans: the bow-tie zone. Outside
every scan's footprint the output must be fill.

Right: an output pixel holds, in every plane, the value of its band at the truly nearest input
pixel. Fill: every plane holds the data set's _FillValue (0 without one).
"""

import argparse
import multiprocessing
import os
import re
import sys

import numpy as np
from osgeo import gdal, osr
from pyhdf.SD import SD
from scipy.spatial import cKDTree

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from modis_geometry import ecef_from_geodetic  # noqa: E402

gdal.UseExceptions()

# Scans on either side of the one holding the nearest pixel that may also cover the point: at
# the swath's edge three consecutive scans overlap.
SCAN_REACH = 2
# No point beyond this from every pixel centre lies in a footprint (an edge pixel is 2 x 5 km).
FAR = 20e3
POINTS_AT_ONCE = 20000
# The machine is shared: a reference run takes a few cores, not all.
MAX_PROCESSES = 6
EDGE_TOLERANCE = 1e-4  # m


def extended_mesh(centres):
    """The nodes of a scan's footprint mesh: (rows + 2, frames + 2, 3)."""
    rows = np.concatenate([1.5 * centres[:1] - 0.5 * centres[1:2], centres,
                           1.5 * centres[-1:] - 0.5 * centres[-2:-1]], axis=0)
    return np.concatenate([1.5 * rows[:, :1] - 0.5 * rows[:, 1:2], rows,
                           1.5 * rows[:, -1:] - 0.5 * rows[:, -2:-1]], axis=1)


class Footprint:
    """A scan's footprint mesh, with the unit normal of every edge's plane."""

    def __init__(self, centres):
        nodes = extended_mesh(centres)
        self.rows, self.frames = nodes.shape[0] - 1, nodes.shape[1] - 1  # quadrilaterals
        # Along the frames, nodes[i, j] -> nodes[i, j + 1]; along the rows, nodes[i, j] -> nodes[i + 1, j].
        self.along_frames = unit(np.cross(nodes[:, :-1], nodes[:, 1:]))
        self.along_rows = unit(np.cross(nodes[:-1], nodes[1:]))
        diagonals = np.maximum(np.linalg.norm(nodes[1:, 1:] - nodes[:-1, :-1], axis=-1),
                               np.linalg.norm(nodes[1:, :-1] - nodes[:-1, 1:], axis=-1))
        # No covered point is farther than this from every pixel centre of the scan.
        self.reach = float(diagonals.max())

    def contains(self, row, frame, points):
        """Whether each point lies in quadrilateral (row, frame), arrays broadcast; points (..., 3)."""
        sides = np.stack([np.einsum("...j,...j->...", self.along_frames[row, frame], points),
                          np.einsum("...j,...j->...", self.along_rows[row, frame + 1], points),
                          -np.einsum("...j,...j->...", self.along_frames[row + 1, frame], points),
                          -np.einsum("...j,...j->...", self.along_rows[row, frame], points)], axis=-1)
        # Metres from each edge's plane; rounding leaves a point on an edge within a micrometre.
        return np.all(sides >= -EDGE_TOLERANCE, axis=-1) | np.all(sides <= EDGE_TOLERANCE, axis=-1)


def unit(vectors):
    return vectors / np.linalg.norm(vectors, axis=-1, keepdims=True)


class Swath:
    """The input pixels of a granule, as its truth file gives them."""

    def __init__(self, truth_path):
        truth = np.load(truth_path)
        self.rows_per_scan = int(truth["rows_per_scan"])
        self.centres = ecef_from_geodetic(truth["latitude"], truth["longitude"])
        self.rows, self.frames = self.centres.shape[:2]
        self.scans = self.rows // self.rows_per_scan
        self.tree = cKDTree(self.centres.reshape(-1, 3))
        self._scan_trees, self._footprints = {}, {}

    def scan_centres(self, scan):
        return self.centres[scan * self.rows_per_scan:(scan + 1) * self.rows_per_scan]

    def scan_tree(self, scan):
        if scan not in self._scan_trees:
            self._scan_trees[scan] = cKDTree(self.scan_centres(scan).reshape(-1, 3))
            self._footprints[scan] = Footprint(self.scan_centres(scan))
        return self._scan_trees[scan]

    def covers(self, scan, points):
        """Whether the scan's footprint covers each point, and the scan's nearest pixel to it
        (row within the scan, frame) with its distance."""
        tree = self.scan_tree(scan)
        footprint = self._footprints[scan]
        distance, index = tree.query(points, distance_upper_bound=footprint.reach)
        inside = np.isfinite(distance)
        row, frame = np.divmod(np.where(inside, index, 0), self.frames)
        # The quadrilaterals around the nearest centre, which is node (row + 1, frame + 1).
        offsets = np.arange(-1, 3)
        first_row = np.clip(row[:, None, None] + offsets[:, None], 0, footprint.rows - 1)
        first_frame = np.clip(frame[:, None, None] + offsets, 0, footprint.frames - 1)
        near = np.nonzero(inside)[0]
        inside[near] = footprint.contains(first_row[near], first_frame[near],
                                          points[near, None, None, :]).any(axis=(1, 2))
        return inside, row, frame, distance

    def nearest(self, points):
        """For ECEF points (n, 3): the truly nearest input pixel's row and frame (-1 where no scan
        covers the point) and how many scans cover it. Many points are shared among processes."""
        parts = [points[start:start + POINTS_AT_ONCE] for start in range(0, len(points), POINTS_AT_ONCE)]
        processes = min(len(parts), os.cpu_count() or 1, MAX_PROCESSES)
        if processes > 1:
            global _forked_swath
            _forked_swath = self
            with multiprocessing.get_context("fork").Pool(processes) as pool:
                results = pool.map(_nearest_in_forked_swath, parts)
        else:
            results = [self._nearest(part) for part in parts]
        if not results:
            return np.empty(0, dtype=int), np.empty(0, dtype=int), np.empty(0, dtype=int)
        return tuple(np.concatenate(values) for values in zip(*results))

    def _nearest(self, points):
        distance, index = self.tree.query(points, distance_upper_bound=FAR)
        near = np.isfinite(distance)
        home = np.where(near, index // self.frames // self.rows_per_scan, -1)
        best = np.full(len(points), np.inf)
        row = np.full(len(points), -1)
        frame = np.full(len(points), -1)
        cover = np.zeros(len(points), dtype=int)
        for offset in range(-SCAN_REACH, SCAN_REACH + 1):
            candidate = home + offset
            for scan in np.unique(candidate[near & (candidate >= 0) & (candidate < self.scans)]):
                which = np.nonzero(near & (candidate == scan))[0]
                inside, scan_row, scan_frame, scan_distance = self.covers(int(scan), points[which])
                which, scan_row, scan_frame, scan_distance = (
                    which[inside], scan_row[inside], scan_frame[inside], scan_distance[inside])
                cover[which] += 1
                better = scan_distance < best[which]
                which = which[better]
                best[which] = scan_distance[better]
                row[which] = scan * self.rows_per_scan + scan_row[better]
                frame[which] = scan_frame[better]
        return row, frame, cover


# The swath a pool's processes inherit when they fork.
_forked_swath = None


def _nearest_in_forked_swath(points):
    return _forked_swath._nearest(points)


def pixel_centres_lon_lat(dataset):
    """WGS84 (lon, lat) of every pixel centre of a GDAL dataset, (height, width) each."""
    x0, dx, rx, y0, ry, dy = dataset.GetGeoTransform()
    j, i = np.indices((dataset.RasterYSize, dataset.RasterXSize)) + 0.5
    x = (x0 + i * dx + j * rx).ravel()
    y = (y0 + i * ry + j * dy).ravel()
    source = dataset.GetSpatialRef()
    wgs84 = osr.SpatialReference()
    wgs84.ImportFromEPSG(4326)
    for srs in (source, wgs84):
        srs.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    if source.IsGeographic() and source.IsSame(wgs84):
        lon, lat = x, y
    else:
        transformed = np.array(osr.CoordinateTransformation(source, wgs84).TransformPoints(np.stack([x, y], axis=1)))
        lon, lat = transformed[:, 0], transformed[:, 1]
    return lon.reshape(j.shape), lat.reshape(j.shape)


def read_input(granule_path, sds):
    """The data set's values (bands, rows, frames) and its fill value."""
    f = SD(granule_path)
    try:
        data_set = f.select(sds)
        values = data_set[:]
        fill = data_set.attributes().get("_FillValue", 0)
    finally:
        f.end()
    return (values[None] if values.ndim == 2 else values), fill


def product_data_set(granule_path):
    from modis_granules import PRODUCTS
    return PRODUCTS[os.path.basename(granule_path).split(".")[0]][1][0][0]


def planes_of(geotiff_path, count):
    found = re.search(r"_b(\d+)\.tif$", geotiff_path)
    if found and count == 1:
        return [int(found.group(1))]
    return list(range(count))


class Figures:
    """What compare() measured; shares are of the pixels named, None when there are none."""

    def __init__(self, right, fill, cover):
        covered, bow_tie = cover >= 1, cover >= 2
        self.pixels = int(cover.size)
        self.covered = int(covered.sum())
        self.bow_tie = int(bow_tie.sum())
        self.right = share(right, covered)
        self.right_in_bow_tie = share(right, bow_tie)
        self.right_elsewhere = share(right, cover == 1)
        self.fill_inside = share(fill, covered)
        self.not_fill_outside = int((~fill & ~covered).sum())

    def lines(self):
        def percent(value):
            return "none" if value is None else "%.4f%%" % (100 * value)
        return ["output pixels: %d" % self.pixels,
                "covered: %d (bow-tie zones: %d)" % (self.covered, self.bow_tie),
                "right: %s" % percent(self.right),
                "right in bow-tie zones: %s" % percent(self.right_in_bow_tie),
                "right elsewhere: %s" % percent(self.right_elsewhere),
                "fill inside the swath: %s" % percent(self.fill_inside),
                "not fill outside the swath: %d" % self.not_fill_outside]


def share(flags, among):
    count = int(among.sum())
    return None if count == 0 else float((flags & among).sum()) / count


def reference(geotiff_path, truth_path):
    """The truly nearest input pixel of every output pixel: (row, frame, cover), (height, width)
    each, row and frame -1 where no scan covers the pixel's centre."""
    dataset = gdal.Open(geotiff_path)
    lon, lat = pixel_centres_lon_lat(dataset)
    row, frame, cover = Swath(truth_path).nearest(ecef_from_geodetic(lat, lon).reshape(-1, 3))
    return row.reshape(lon.shape), frame.reshape(lon.shape), cover.reshape(lon.shape)


def compare(geotiff_path, granule_path, truth_path=None, sds=None, bands=None):
    """The Figures of a GeoTIFF whose planes hold bands `bands` of data set `sds` of the granule."""
    truth_path = truth_path or granule_path[:-len(".hdf")] + ".truth.npz"
    sds = sds or product_data_set(granule_path)
    output = gdal.Open(geotiff_path).ReadAsArray()
    output = output[None] if output.ndim == 2 else output
    bands = bands if bands is not None else planes_of(geotiff_path, len(output))
    if len(bands) != len(output):
        raise ValueError("%s has %d planes but %d bands were named" % (geotiff_path, len(output), len(bands)))
    values, fill = read_input(granule_path, sds)
    row, frame, cover = reference(geotiff_path, truth_path)
    covered = cover >= 1
    right = covered.copy()
    is_fill = np.ones(cover.shape, dtype=bool)
    for plane, band in zip(output, bands):
        expected = values[band][np.where(covered, row, 0), np.where(covered, frame, 0)]
        right &= plane == expected
        is_fill &= plane == fill
    return Figures(right, is_fill, cover)


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("geotiff")
    parser.add_argument("granule")
    parser.add_argument("--truth")
    parser.add_argument("--sds")
    parser.add_argument("--bands", type=lambda text: [int(b) for b in text.split(",")])
    options = parser.parse_args(arguments)
    figures = compare(options.geotiff, options.granule, options.truth, options.sds, options.bands)
    print("\n".join(figures.lines()))


if __name__ == "__main__":
    main(sys.argv[1:])
