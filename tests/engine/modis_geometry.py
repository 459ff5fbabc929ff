"""Where each pixel of a MODIS granule lies on the ground, from a model of the instrument on its
orbit, after the MODIS Level 1A Earth Location ATBD: a WGS84 Earth turning under a circular orbit
705 km up at 98.2 degrees; a double-sided mirror whose view sweeps +-55 degrees across the track
(1354 frames of 333.333 us at 1 km), once every 1.4771 s; 10 detectors of 1 km along the track,
1/705 rad apart. Each pixel is located at its own sample time, so the bow-tie (consecutive scans
overlapping towards the swath's edges) and the skew that Earth's rotation gives come out of the
model. 500 m and 250 m bands sample twice and four times as often, with twice and four times as
many detectors at half and a quarter of the pitch, centred on the same optical axis and starting
their scan at the same view angle as the 1 km bands.

Positions are ECEF metres (x, y, z) on the WGS84 ellipsoid, or geodetic degrees.
"""

import numpy as np

WGS84_A = 6378137.0
WGS84_F = 1 / 298.257223563
WGS84_B = WGS84_A * (1 - WGS84_F)
WGS84_E2 = WGS84_F * (2 - WGS84_F)
GM = 3.986004418e14  # m^3/s^2
EARTH_ROTATION = 7.2921159e-5  # rad/s

ALTITUDE = 705e3
INCLINATION = np.radians(98.2)
SCAN_PERIOD = 1.4771  # s
# The mirror turns half a turn a scan; the view it reflects turns twice as fast as the mirror.
VIEW_RATE = 2 * np.pi / SCAN_PERIOD  # rad/s
FRAME_TIME_1KM = 333.333e-6  # s
FRAMES_1KM = 1354
DETECTORS_1KM = 10
PITCH_1KM = 1 / 705  # rad between detectors along the track
SCANS_PER_GRANULE = 203
VIEW_STEP_1KM = VIEW_RATE * FRAME_TIME_1KM
FIRST_VIEW_ANGLE = -(FRAMES_1KM - 1) / 2 * VIEW_STEP_1KM

# Samples per 1 km sample in each direction, by pixel size in metres.
FACTORS = {1000: 1, 500: 2, 250: 4}


def detectors(pixel_size):
    return DETECTORS_1KM * FACTORS[pixel_size]


def frames(pixel_size):
    return FRAMES_1KM * FACTORS[pixel_size]


def view_angle(frame, pixel_size):
    """Across the track, radians, negative on the right of the flight direction, where frame 0 is."""
    return FIRST_VIEW_ANGLE + np.asarray(frame, dtype=float) * VIEW_STEP_1KM / FACTORS[pixel_size]


def track_angle(detector, pixel_size):
    """Along the track, radians, forward positive: detectors of a band lie symmetric about the axis."""
    factor = FACTORS[pixel_size]
    return (np.asarray(detector, dtype=float) - (DETECTORS_1KM * factor - 1) / 2) * PITCH_1KM / factor


def ecef_from_geodetic(lat, lon):
    """Points on the ellipsoid, (..., 3) metres."""
    lat, lon = np.radians(lat), np.radians(lon)
    n = WGS84_A / np.sqrt(1 - WGS84_E2 * np.sin(lat) ** 2)
    return np.stack([n * np.cos(lat) * np.cos(lon), n * np.cos(lat) * np.sin(lon),
                     n * (1 - WGS84_E2) * np.sin(lat)], axis=-1)


def geodetic_from_ecef(points):
    """(lat, lon) degrees of points on the ellipsoid."""
    x, y, z = points[..., 0], points[..., 1], points[..., 2]
    lat = np.arctan2(z, np.hypot(x, y) * (1 - WGS84_E2))
    return np.degrees(lat), np.degrees(np.arctan2(y, x))


class Orbit:
    """The orbit of a granule whose middle scan's nadir at time 0 is at (lat, lon), geodetic."""

    def __init__(self, lat, lon, ascending=False, scans=SCANS_PER_GRANULE):
        self.radius = WGS84_A + ALTITUDE
        self.motion = np.sqrt(GM / self.radius ** 3)  # rad/s along the orbit
        self.scans = scans
        geocentric = np.arctan((1 - WGS84_E2) * np.tan(np.radians(lat)))
        if abs(np.sin(geocentric)) > np.sin(INCLINATION):
            raise ValueError("latitude %g is beyond the orbit's reach" % lat)
        u = np.arcsin(np.sin(geocentric) / np.sin(INCLINATION))
        self.first_u = u if ascending else np.pi - u
        self.node = np.radians(lon) - np.arctan2(np.sin(self.first_u) * np.cos(INCLINATION), np.cos(self.first_u))

    def scan_time(self, scan):
        """The time of a scan's nadir view, seconds from the middle scan's."""
        return (np.asarray(scan, dtype=float) - (self.scans - 1) / 2) * SCAN_PERIOD

    def frame(self, t):
        """Position and the spacecraft's axes (forward, right, nadir), ECEF, at times t: (..., 3) each."""
        u = self.first_u + self.motion * t
        cos_i, sin_i = np.cos(INCLINATION), np.sin(INCLINATION)
        in_plane = np.stack([np.cos(u), np.sin(u) * cos_i, np.sin(u) * sin_i], axis=-1)
        forward = np.stack([-np.sin(u), np.cos(u) * cos_i, np.cos(u) * sin_i], axis=-1)
        # Inertial axes to Earth-fixed ones: the node's longitude, less the turn of the Earth since 0.
        angle = self.node - EARTH_ROTATION * t
        position = self.radius * rotate_z(in_plane, angle)
        forward = rotate_z(forward, angle)
        nadir = -position / self.radius
        right = np.cross(nadir, forward)
        return position, forward, right, nadir

    def ground(self, scan, detector, frame, pixel_size):
        """ECEF of the point each (scan, detector, frame) sample sees, arrays broadcast together;
        fractional detectors and frames give the points between samples."""
        theta = view_angle(frame, pixel_size)
        alpha = track_angle(detector, pixel_size)
        t = self.scan_time(scan) + theta / VIEW_RATE
        t, theta, alpha = np.broadcast_arrays(t, theta, alpha)
        position, forward, right, nadir = self.frame(t)
        sight = (forward * np.sin(alpha)[..., None] - right * (np.sin(theta) * np.cos(alpha))[..., None]
                 + nadir * (np.cos(theta) * np.cos(alpha))[..., None])
        return ellipsoid_hit(position, sight)

    def pixel_centres(self, pixel_size, first_scan=0, scan_count=None):
        """ECEF of every pixel centre of the scans, (rows, frames, 3), rows scan by scan."""
        if scan_count is None:
            scan_count = self.scans - first_scan
        scan = np.arange(first_scan, first_scan + scan_count)[:, None, None]
        detector = np.arange(detectors(pixel_size))[None, :, None]
        frame = np.arange(frames(pixel_size))[None, None, :]
        points = self.ground(scan, detector, frame, pixel_size)
        return points.reshape(-1, frames(pixel_size), 3)


def rotate_z(vectors, angle):
    c, s = np.cos(angle), np.sin(angle)
    x, y = vectors[..., 0], vectors[..., 1]
    return np.stack([c * x - s * y, s * x + c * y, vectors[..., 2]], axis=-1)


def ellipsoid_hit(origin, direction):
    """The first point where each ray meets the WGS84 ellipsoid."""
    scale = np.array([1 / WGS84_A, 1 / WGS84_A, 1 / WGS84_B])
    o, d = origin * scale, direction * scale
    a = np.sum(d * d, axis=-1)
    b = np.sum(o * d, axis=-1)
    c = np.sum(o * o, axis=-1) - 1
    distance = (-b - np.sqrt(b * b - a * c)) / a
    return origin + direction * distance[..., None]


def _distance(a, b):
    return float(np.linalg.norm(np.asarray(a) - np.asarray(b)))


def figures(orbit):
    """The figures MODIS's geometry is known by, in km and percent, for the middle scans of the
    orbit's granule: the swath (along the middle row, from the first pixel centre to the last),
    the edge pixel (centre spacing along the track and along the scan), and the overlap of
    consecutive scans (1 - their advance / their extent along the track) by view angle, the mean
    of the two sides of the track (Earth's rotation makes them differ by about a point)."""
    middle = orbit.scans // 2
    scans = orbit.pixel_centres(1000, middle - 1, 2).reshape(2, DETECTORS_1KM, FRAMES_1KM, 3)
    row = scans[1, DETECTORS_1KM // 2]
    result = {"swath km": float(np.sum(np.linalg.norm(np.diff(row, axis=0), axis=1))) / 1e3,
              "edge pixel along track km": _distance(scans[1, 5, 0], scans[1, 4, 0]) / 1e3,
              "edge pixel along scan km": _distance(row[1], row[0]) / 1e3}
    for degrees in (0, 25, 40, 50, 55):
        overlaps = []
        for side in (-1, 1):
            frame = int(np.clip(round((side * np.radians(degrees) - FIRST_VIEW_ANGLE) / VIEW_STEP_1KM), 0,
                                FRAMES_1KM - 1))
            first, second = scans[0, :, frame], scans[1, :, frame]
            extent = _distance(first[-1], first[0]) * DETECTORS_1KM / (DETECTORS_1KM - 1)
            overlaps.append(1 - _distance(second[0], first[0]) / extent)
        result["overlap at %d degrees %%" % degrees] = 100 * float(np.mean(overlaps))
    return result
