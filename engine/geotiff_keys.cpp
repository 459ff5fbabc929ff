/*
 * Describes a grid's coordinate system as GeoKeys, by which GeoTIFF readers place a raster.
 * GeoKeysOf picks the keys for the kind of CRS and hands them to a KeyDirectory, which puts short
 * values into the entries themselves and doubles and texts into two side arrays that the entries
 * index. Finish then sorts the entries and moves the three tag contents out, so it comes last. The
 * geographic kind is named by an EPSG code, while the Albers and sinusoidal kinds are spelled out
 * key by key.
 */
#include "engine/geotiff_keys.h"

#include <algorithm>
#include <string_view>

namespace tervanta {
namespace {

// GeoKey and code numbers as GeoTIFF's format documentation numbers them.
enum GeoKey : std::uint16_t {
    GTModelType = 1024,
    GTRasterType = 1025,
    GTCitation = 1026,
    GeographicType = 2048,
    GeogCitation = 2049,
    GeogGeodeticDatum = 2050,
    GeogPrimeMeridian = 2051,
    GeogAngularUnits = 2054,
    GeogEllipsoid = 2056,
    GeogSemiMajorAxis = 2057,
    GeogSemiMinorAxis = 2058,
    ProjectedCSType = 3072,
    Projection = 3074,
    ProjCoordTrans = 3075,
    ProjLinearUnits = 3076,
    ProjStdParallel1 = 3078,
    ProjStdParallel2 = 3079,
    ProjNatOriginLong = 3080,
    ProjNatOriginLat = 3081,
    ProjFalseEasting = 3082,
    ProjFalseNorthing = 3083,
    ProjCenterLong = 3088,
};

constexpr std::uint16_t kModelTypeProjected = 1;
constexpr std::uint16_t kModelTypeGeographic = 2;
constexpr std::uint16_t kRasterPixelIsArea = 1;
// Says that no registered code applies, so that readers take the definition from the other keys.
constexpr std::uint16_t kUserDefined = 32767;
constexpr std::uint16_t kGcsWgs84 = 4326;
constexpr std::uint16_t kPrimeMeridianGreenwich = 8901;
constexpr std::uint16_t kAngularDegree = 9102;
constexpr std::uint16_t kLinearMetre = 9001;
constexpr std::uint16_t kEllipsoidGrs1980 = 7019;
constexpr std::uint16_t kCtAlbersEqualArea = 11;
constexpr std::uint16_t kCtSinusoidal = 24;

constexpr std::uint16_t kDoubleParamsTag = 34736;
constexpr std::uint16_t kAsciiParamsTag = 34737;

// Collects keys in any order; the directory lists them by key number, as readers expect.
class KeyDirectory {
public:
    // Location 0 means that the value field holds the value itself.
    void Short(GeoKey key, std::uint16_t value) { entries_.push_back({key, 0, 1, value}); }

    void Double(GeoKey key, double value) {
        // The value is an index into the doubles, not a byte offset; it is read before the push,
        // so the first double gets 0.
        entries_.push_back({key, kDoubleParamsTag, 1, static_cast<std::uint16_t>(tags_.doubles.size())});
        tags_.doubles.push_back(value);
    }

    void Ascii(GeoKey key, std::string_view text) {
        // Taken before appending, this is where the text starts. The count below includes the '|':
        // "Albers Equal Area" has 17 characters, so its entry says count 18 and offset 0, and the
        // next text starts at 18.
        const auto offset = static_cast<std::uint16_t>(tags_.ascii.size());
        tags_.ascii.append(text).push_back('|');
        entries_.push_back({key, kAsciiParamsTag, static_cast<std::uint16_t>(text.size() + 1), offset});
    }

    GeoKeyTags Finish() && {
        // Sorting moves the entries alone, so their indices into doubles and ascii stay right.
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
        // Directory version 1, key revision 1.0.
        tags_.directory = {1, 1, 0, static_cast<std::uint16_t>(entries_.size())};
        // After the header of four numbers come four for each key: the geographic kind's 4 keys
        // make a directory of 20.
        for (const Entry& entry : entries_) {
            tags_.directory.insert(tags_.directory.end(), {entry.key, entry.location, entry.count, entry.value});
        }
        return std::move(tags_);
    }

private:
    struct Entry {
        std::uint16_t key, location, count, value;
    };
    std::vector<Entry> entries_;
    GeoKeyTags tags_;
};

// A geographic CRS of its own has no key for its datum's name, which readers compare: GDAL reads
// it from a citation of these parts, each ended by '|' (the last one by the text's own).
std::string GeographicCitation(std::string_view crs, std::string_view datum, std::string_view ellipsoid) {
    std::string citation = "GCS Name = ";
    citation.append(crs).append("|Datum = ").append(datum).append("|Ellipsoid = ").append(ellipsoid);
    return citation.append("|Primem = Greenwich");
}

// A projected CRS of its own (no EPSG code names it): its geographic CRS, projection method and
// parameters are all given by keys, the linear unit being the metre.
void UserDefinedProjected(KeyDirectory& keys, std::string_view name, std::uint16_t method) {
    // The caller still has to add the ellipsoid, the geographic citation and the projection's
    // parameters, which differ between the methods.
    keys.Short(GTModelType, kModelTypeProjected);
    keys.Ascii(GTCitation, name);
    keys.Short(GeographicType, kUserDefined);
    keys.Short(GeogGeodeticDatum, kUserDefined);
    keys.Short(GeogPrimeMeridian, kPrimeMeridianGreenwich);
    keys.Short(GeogAngularUnits, kAngularDegree);
    keys.Short(ProjectedCSType, kUserDefined);
    keys.Short(Projection, kUserDefined);
    keys.Short(ProjCoordTrans, method);
    keys.Short(ProjLinearUnits, kLinearMetre);
}

}  // namespace

GeoKeyTags GeoKeysOf(const GridCrs& crs) {
    KeyDirectory keys;
    keys.Short(GTRasterType, kRasterPixelIsArea);
    switch (crs.kind) {
        case GridCrs::Kind::Geographic:
            // EPSG 4326 implies datum, ellipsoid and prime meridian, so no double or text is
            // needed and both arrays stay empty.
            keys.Short(GTModelType, kModelTypeGeographic);
            keys.Short(GeographicType, kGcsWgs84);
            keys.Short(GeogAngularUnits, kAngularDegree);
            break;
        case GridCrs::Kind::Albers:
            UserDefinedProjected(keys, "Albers Equal Area", kCtAlbersEqualArea);
            keys.Ascii(GeogCitation, GeographicCitation("GRS 1980", "Unknown based on GRS80 ellipsoid", "GRS 1980"));
            keys.Short(GeogEllipsoid, kEllipsoidGrs1980);
            keys.Double(ProjStdParallel1, crs.standardParallel1);
            keys.Double(ProjStdParallel2, crs.standardParallel2);
            keys.Double(ProjNatOriginLong, crs.centralMeridian);
            keys.Double(ProjNatOriginLat, crs.latitudeOfOrigin);
            keys.Double(ProjFalseEasting, crs.falseEasting);
            keys.Double(ProjFalseNorthing, crs.falseNorthing);
            break;
        case GridCrs::Kind::Sinusoidal:
            UserDefinedProjected(keys, "Sinusoidal", kCtSinusoidal);
            keys.Ascii(GeogCitation, GeographicCitation("Sphere", "unknown", "Sphere"));
            keys.Short(GeogEllipsoid, kUserDefined);
            // Two equal axes describe a sphere; the user-defined ellipsoid code above leaves its
            // size to these keys.
            keys.Double(GeogSemiMajorAxis, crs.sphereRadius);
            keys.Double(GeogSemiMinorAxis, crs.sphereRadius);
            // The central meridian goes under ProjCenterLong here, where Albers uses
            // ProjNatOriginLong.
            keys.Double(ProjCenterLong, crs.centralMeridian);
            keys.Double(ProjFalseEasting, crs.falseEasting);
            keys.Double(ProjFalseNorthing, crs.falseNorthing);
            break;
    }
    return std::move(keys).Finish();
}

}  // namespace tervanta
