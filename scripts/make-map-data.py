#!/usr/bin/env python3
"""Writes ui/map/map-data/world-map.bin, the land and country borders the AOI window's map draws, from
npm's world-atlas 2.0.2 (Natural Earth's vectors as TopoJSON).

Usage: scripts/make-map-data.py [WORLD_ATLAS_TGZ]

Without an argument it fetches the package with `npm pack world-atlas@2.0.2` into a temporary
folder. Either way the tarball must be the one published, byte for byte (its SHA-256 is below).

The map draws in longitude/latitude, so the work of cutting the sphere happens here, once:
rings that cross the antimeridian are cut at +-180 degrees, Antarctica is closed along the south
pole, and every level's land is clipped into square cells so that the map fills and strokes only
the cells in view. Coastlines are the cells' ring edges except those lying along a cell's side,
which the clipping made. Borders are the arcs two countries share.

Each level serves the map up to a zoom (its reach, in pixels per degree), from the reach of the
level before it. Its lines are simplified (Douglas-Peucker) by a pixel at the closest the
level before it reaches, so that every zoom paints about as many points as the screen can show;
the last level, for the closest zooms, keeps every point Natural Earth drew.

The file, all integers as varints (LEB128; signed ones zigzag-encoded) or bytes:
    "TVWM", version byte 1, level count byte
    per level: Natural Earth's scale in millions (byte), cell size in degrees (byte), varint
               reach in pixels per degree (0: no limit), varint cell count, per cell: varint
               column, varint row (from -180 and -90), varint ring count, rings; then varint
               border count, borders
    ring or border: varint point count, points as signed varint deltas of longitude and latitude
               in thousandths of a degree, the first from (0, 0)
"""
import hashlib
import json
import os
import subprocess
import sys
import tarfile
import tempfile

PACKAGE = "world-atlas@2.0.2"
PACKAGE_SHA256 = "032e7765f2ce00edaeafec23ff22bc3b77e42987c257da944cc585b452c05b97"
# Natural Earth's scale (1:N million), the cell size in degrees the map culls by (finer data, seen
# closer, in smaller cells) and the level's reach in pixels per degree (the whole world on a map
# 1200 pixels wide is 3.3), 0 for the last.
LEVELS = [(110, 30, 6), (50, 10, 24), (10, 5, 96), (10, 2, 0)]
SIMPLIFIED_PIXELS = 1
UNIT = 1000  # thousandths of a degree
LON = 180 * UNIT
LAT = 90 * UNIT
OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui", "map", "map-data", "world-map.bin")


def fetch_package(folder):
    subprocess.run(["npm", "pack", PACKAGE, "--pack-destination", folder], check=True, stdout=subprocess.DEVNULL)
    (name,) = [name for name in os.listdir(folder) if name.endswith(".tgz")]
    return os.path.join(folder, name)


def read_topologies(tarball):
    with open(tarball, "rb") as package:
        digest = hashlib.sha256(package.read()).hexdigest()
    if digest != PACKAGE_SHA256:
        sys.exit(f"{tarball} is not {PACKAGE} as published: SHA-256 {digest}, expected {PACKAGE_SHA256}")
    topologies = {}
    with tarfile.open(tarball, "r:gz") as archive:
        for scale in {scale for scale, _, _ in LEVELS}:
            for kind in ("land", "countries"):
                name = f"{kind}-{scale}m.json"
                topologies[name] = json.load(archive.extractfile("package/" + name))
    return topologies


def decoded_arcs(topology):
    """Every arc as points in thousandths of a degree: TopoJSON quantizes and delta-encodes them."""
    (scale_x, scale_y), (translate_x, translate_y) = topology["transform"]["scale"], topology["transform"]["translate"]
    arcs = []
    for arc in topology["arcs"]:
        x = y = 0
        points = []
        for dx, dy in arc:
            x += dx
            y += dy
            points.append((round((x * scale_x + translate_x) * UNIT), round((y * scale_y + translate_y) * UNIT)))
        arcs.append(points)
    return arcs


def arc_points(arcs, index):
    # A negative index ~i is arc i reversed.
    return arcs[index] if index >= 0 else arcs[~index][::-1]


def polygons_of(geometry):
    if geometry["type"] == "Polygon":
        return [geometry["arcs"]]
    if geometry["type"] == "MultiPolygon":
        return geometry["arcs"]
    return []


def rings_of(topology, object_name):
    arcs = decoded_arcs(topology)
    rings = []
    for geometry in topology["objects"][object_name]["geometries"]:
        for polygon in polygons_of(geometry):
            for ring_arcs in polygon:
                ring = []
                for index in ring_arcs:
                    points = arc_points(arcs, index)
                    ring += points if not ring else points[1:]
                rings.append(ring)
    return rings


def without_repeats(points):
    kept = []
    for point in points:
        if not kept or point != kept[-1]:
            kept.append(point)
    return kept


def simplified(points, tolerance):
    """Douglas-Peucker: the points that keep the line within tolerance of where it was."""
    if tolerance <= 0 or len(points) < 3:
        return points
    keep = [False] * len(points)
    keep[0] = keep[-1] = True
    spans = [(0, len(points) - 1)]
    while spans:
        first, last = spans.pop()
        (ax, ay), (bx, by) = points[first], points[last]
        dx, dy = bx - ax, by - ay
        length = dx * dx + dy * dy
        farthest, distance = -1, -1
        for i in range(first + 1, last):
            px, py = points[i]
            # Squared distance from the chord, or from its end where the chord is a point (a closed ring).
            d = ((px - ax) * dy - (py - ay) * dx) ** 2 / length if length else (px - ax) ** 2 + (py - ay) ** 2
            if d > distance:
                farthest, distance = i, d
        if distance > tolerance * tolerance:
            keep[farthest] = True
            spans += [(first, farthest), (farthest, last)]
    return [point for point, kept in zip(points, keep) if kept]


def unwrapped(ring):
    """The ring with longitudes made continuous, so that no edge jumps across the map."""
    out = [ring[0]]
    shift = 0
    for (x0, _), (x1, y1) in zip(ring, ring[1:]):
        if x1 - x0 > LON:
            shift -= 2 * LON
        elif x0 - x1 > LON:
            shift += 2 * LON
        out.append((x1 + shift, y1))
    if abs(out[-1][0] - out[0][0]) > LON:
        # The ring goes once around a pole (Antarctica): close it along that pole.
        pole = -LAT if sum(y for _, y in out) < 0 else LAT
        out += [(out[-1][0], pole), (out[0][0], pole)]
    return out


def crossing(a, b, axis, value):
    """Where the edge a-b meets the line axis == value, computed the same way from either side."""
    a, b = sorted((a, b))
    t = (value - a[axis]) / (b[axis] - a[axis])
    other = 1 - axis
    point = [0, 0]
    point[axis] = value
    point[other] = round(a[other] + t * (b[other] - a[other]))
    return tuple(point)


def clipped(ring, axis, value, keep_below):
    """Sutherland-Hodgman: the part of the closed ring on one side of the line axis == value."""
    def inside(point):
        return point[axis] <= value if keep_below else point[axis] >= value

    out = []
    for i, current in enumerate(ring):
        previous = ring[i - 1]
        if inside(current):
            if not inside(previous):
                out.append(crossing(previous, current, axis, value))
            out.append(current)
        elif inside(previous):
            out.append(crossing(previous, current, axis, value))
    out = without_repeats(out)
    if len(out) > 1 and out[0] == out[-1]:
        out.pop()
    return out if len(out) >= 3 else []


def into_cells(ring, box, cell, cells):
    """Adds the ring's parts to every cell of box (column0, row0, column1, row1) it reaches,
    halving the box so that each point is clipped a logarithmic number of times."""
    column0, row0, column1, row1 = box
    if column1 - column0 == 1 and row1 - row0 == 1:
        cells.setdefault((column0, row0), []).append(ring)
        return
    xs = [x for x, _ in ring]
    ys = [y for _, y in ring]
    if column1 - column0 >= row1 - row0:
        middle = (column0 + column1) // 2
        line = middle * cell - LON
        halves = [((column0, row0, middle, row1), True), ((middle, row0, column1, row1), False)]
        axis, low, high = 0, min(xs), max(xs)
    else:
        middle = (row0 + row1) // 2
        line = middle * cell - LAT
        halves = [((column0, row0, column1, middle), True), ((column0, middle, column1, row1), False)]
        axis, low, high = 1, min(ys), max(ys)
    for half, below in halves:
        if (below and low >= line) or (not below and high <= line):
            continue
        part = ring if (below and high <= line) or (not below and low >= line) else clipped(ring, axis, line, below)
        if part:
            into_cells(part, half, cell, cells)


def land_cells(rings, cell_degrees, tolerance):
    cell = cell_degrees * UNIT
    world = (0, 0, 2 * LON // cell, 2 * LAT // cell)
    cells = {}
    for ring in rings:
        ring = unwrapped(simplified(without_repeats(ring), tolerance))
        if len(ring) < 4:
            continue
        if ring[0] == ring[-1]:
            ring.pop()
        low, high = min(x for x, _ in ring), max(x for x, _ in ring)
        # The copies of the ring one turn east and west bring back what lies past +-180 degrees.
        for shift in (-2 * LON, 0, 2 * LON):
            if low + shift >= LON or high + shift <= -LON:
                continue
            part = [(x + shift, y) for x, y in ring]
            for axis, value, below in ((0, -LON, False), (0, LON, True)):
                part = clipped(part, axis, value, below) if part else []
            if part:
                into_cells(part, world, cell, cells)
    return cells


def border_lines(topology, tolerance):
    """The arcs that two different countries share, cut where they cross the antimeridian."""
    arcs = decoded_arcs(topology)
    owners = {}
    for number, geometry in enumerate(topology["objects"]["countries"]["geometries"]):
        for polygon in polygons_of(geometry):
            for ring_arcs in polygon:
                for index in ring_arcs:
                    owners.setdefault(index if index >= 0 else ~index, set()).add(number)
    lines = []
    for index in sorted(owners):
        if len(owners[index]) < 2:
            continue
        arc = simplified(arcs[index], tolerance)
        line = [arc[0]]
        for a, b in zip(arc, arc[1:]):
            if abs(b[0] - a[0]) > LON:
                side = LON if a[0] > 0 else -LON
                far = (b[0] + 2 * side, b[1])
                y = crossing(a, far, 0, side)[1]
                lines.append(line + [(side, y)])
                line = [(-side, y)]
            line.append(b)
        lines.append(line)
    return [line for line in (without_repeats(line) for line in lines) if len(line) >= 2]


def varint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def signed_varint(value):
    return varint(value * 2 if value >= 0 else -value * 2 - 1)


def encoded_points(points):
    out = bytearray(varint(len(points)))
    x0 = y0 = 0
    for x, y in points:
        out += signed_varint(x - x0) + signed_varint(y - y0)
        x0, y0 = x, y
    return bytes(out)


def encoded_level(scale, cell_degrees, reach, previous_reach, topologies):
    tolerance = round(SIMPLIFIED_PIXELS / previous_reach * UNIT) if previous_reach and reach else 0
    cells = land_cells(rings_of(topologies[f"land-{scale}m.json"], "land"), cell_degrees, tolerance)
    borders = border_lines(topologies[f"countries-{scale}m.json"], tolerance)
    out = bytearray([scale, cell_degrees]) + varint(reach) + varint(len(cells))
    for (column, row), rings in sorted(cells.items()):
        out += varint(column) + varint(row) + varint(len(rings))
        for ring in rings:
            out += encoded_points(ring)
    out += varint(len(borders))
    for line in borders:
        out += encoded_points(line)
    points = sum(len(ring) for rings in cells.values() for ring in rings)
    print(f"1:{scale}m simplified by {tolerance / UNIT} degrees, up to {reach or 'any'} pixels per degree: {len(cells)} cells of {cell_degrees} degrees, {points} land points, {len(borders)} borders "
          f"of {sum(len(line) for line in borders)} points, {len(out)} bytes")
    return bytes(out)


def main():
    with tempfile.TemporaryDirectory() as folder:
        tarball = sys.argv[1] if len(sys.argv) > 1 else fetch_package(folder)
        topologies = read_topologies(tarball)
    data = bytearray(b"TVWM") + bytes([1, len(LEVELS)])
    previous_reach = 0
    for scale, cell_degrees, reach in LEVELS:
        data += encoded_level(scale, cell_degrees, reach, previous_reach, topologies)
        previous_reach = reach
    with open(OUTPUT, "wb") as output:
        output.write(data)
    print(f"{os.path.normpath(OUTPUT)}: {len(data)} bytes")


if __name__ == "__main__":
    main()
