// `cartaris geo`: the geodesy functions over points from the command line or
// standard input, one point per line.
#include "commands.h"

#include "cli_input.h"

#include "Nrv_geobasics.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <numbers>

namespace cartaris::cli {

namespace {

struct GeoOptions {
    std::vector<std::string> Args;
    std::string Ellipsoid = "gelWGS84";
    int Precision = 3;
    bool Reverse = false;
    double Lon0 = 0;
    int32_t From = DatumWGS84;
    int32_t To = DatumWGS84;
    bool List = false;
    int32_t Digits = MGRSMaxPrecision; // of an MGRS reference, per coordinate
    bool Corner = false;
};

std::string Metres(const GeoOptions& o, double v) {
    return Fixed(v, o.Precision);
}
std::string Degrees(const GeoOptions& o, double v) {
    return Fixed(v, o.Precision + 5);
}

// The ellipsoid named by its identifier ("gelWGS84") or ordinal.
std::optional<TGeoEllipsoid> FindEllipsoid(const std::string& Name) {
    for (int32_t i = 0; i < GeoEllipsoidCount; ++i)
        if (GeoEllipsoidId[static_cast<std::size_t>(i)] == Name || std::to_string(i) == Name)
            return static_cast<TGeoEllipsoid>(i);
    return std::nullopt;
}

constexpr double kRad = std::numbers::pi / 180;

// The library's zones run from -180 up to, not including, 180; a longitude of
// 180 is the same meridian as -180, in zone 1.
double ZoneLongitude(double Long) {
    return Long == 180 ? -180.0 : Long;
}

int RunUtm(const GeoOptions& o, TGeoEllipsoid ell) {
    return ForEachLine("geo utm", o.Args, [&](const InputLine& line, std::string& out) {
        LineFields f{line, {}};
        if (o.Reverse) {
            if (!f.Count(3, "ZONE EASTING NORTHING, e.g. 32n 691587 5334759"))
                return f.Error;
            const auto zone = ParseUtmZone(line.Fields[0]);
            if (!zone)
                return "cannot read zone '" + line.Fields[0] + "' (" + ZoneNotation + ")";
            const double e = f.Number(1, "easting"), n = f.Number(2, "northing");
            if (!f.Error.empty())
                return f.Error;
            double lat = 0, lon = 0;
            if (std::string err = UtmToGeo(*zone, e, n, ell, lat, lon); !err.empty())
                return err;
            out = Degrees(o, lat) + ' ' + Degrees(o, lon);
            return std::string();
        }
        double lat = 0, lon = 0;
        if (!f.Position(lat, lon))
            return f.Error;
        int32_t zone = 0;
        double e = 0, n = 0;
        LatLongToUTM(lat, ZoneLongitude(lon), ell, zone, e, n);
        if (zone == 0)
            return "outside the UTM area (latitudes -80 to 84; the poles are in geo ups): " +
                   line.Fields[0] + " " + line.Fields[1];
        out = EncodeUTMZone(zone, lat < 0) + ' ' + Metres(o, e) + ' ' + Metres(o, n);
        return std::string();
    });
}

// "UPS area about the north pole: eastings and northings 1200 to 2800 km".
std::string UpsArea(bool South) {
    const TGridLimits l = UPSLimits(South);
    return std::string("the UPS area about the ") + (South ? "south" : "north") +
           " pole (eastings and northings " + Fixed(l.MinEasting, 0) + " to " +
           Fixed(l.MaxEasting, 0) + " m)";
}

int RunUps(const GeoOptions& o, TGeoEllipsoid ell) {
    return ForEachLine("geo ups", o.Args, [&](const InputLine& line, std::string& out) {
        LineFields f{line, {}};
        if (o.Reverse) {
            if (!f.Count(3, "n|s EASTING NORTHING"))
                return f.Error;
            int32_t zone = -1;
            bool south = false;
            char band = ' ';
            if (!DecodeUTMZone(line.Fields[0], zone, south, band) || zone != 0)
                return "cannot read hemisphere '" + line.Fields[0] + "' (n or s)";
            const double e = f.Number(1, "easting"), n = f.Number(2, "northing");
            if (!f.Error.empty())
                return f.Error;
            if (!UPSInDomain(e, n, south))
                return line.Fields[1] + " " + line.Fields[2] + " is outside " + UpsArea(south);
            double lat = 0, lon = 0;
            UPSToLatLong(e, n, south, ell, lat, lon);
            out = Degrees(o, lat) + ' ' + Degrees(o, lon);
            return std::string();
        }
        double lat = 0, lon = 0;
        if (!f.Position(lat, lon))
            return f.Error;
        double e = 0, n = 0;
        LatLongToUPS(lat, lon, ell, e, n);
        const bool south = lat < 0;
        if (!UPSInDomain(e, n, south))
            return line.Fields[0] + " " + line.Fields[1] + " is outside " + UpsArea(south);
        out = EncodeUTMZone(0, south) + ' ' + Metres(o, e) + ' ' + Metres(o, n);
        return std::string();
    });
}

int RunMgrs(const GeoOptions& o) {
    return ForEachLine("geo mgrs", o.Args, [&](const InputLine& line, std::string& out) {
        if (o.Reverse) {
            // The fields again with single spaces: "32U PU 91234 56789".
            std::string ref;
            for (const std::string& f : line.Fields)
                ref += (ref.empty() ? "" : " ") + f;
            double lat = 0, lon = 0;
            int32_t digits = 0;
            if (!MGRSToLatLong(ref, !o.Corner, lat, lon, digits))
                return "cannot read MGRS reference '" + ref +
                       "' (e.g. 32UPU9123456789: zone and band, the letters of a square that "
                       "meets them within 6° of the zone's meridian, 0 to 5 digits each of "
                       "easting and northing)";
            out = Fixed(lat, 8) + ' ' + Fixed(lon, 8);
            return std::string();
        }
        LineFields f{line, {}};
        double lat = 0, lon = 0;
        if (!f.Position(lat, lon))
            return f.Error;
        out = LatLongToMGRS(lat, lon, o.Digits);
        return std::string();
    });
}

int RunTm(const GeoOptions& o, TGeoEllipsoid ell) {
    if (!std::isfinite(o.Lon0))
        throw CLI::ValidationError("--lon0", "the central meridian must be a finite longitude");
    const double lon0 = ReduceLongitude(o.Lon0);
    const std::string beyond = " lies more than 6° from the central meridian (beyond the 1 mm "
                               "accuracy of the Transverse Mercator series)";
    return ForEachLine("geo tm", o.Args, [&](const InputLine& line, std::string& out) {
        LineFields f{line, {}};
        // The series work about the meridian 0: only the difference counts.
        if (o.Reverse) {
            if (!f.Count(2, "X Y"))
                return f.Error;
            const double x = f.Number(0, "x"), y = f.Number(1, "y");
            if (!f.Error.empty())
                return f.Error;
            if (!TMGridInDomain(x, y, ell))
                return line.Fields[0] + " " + line.Fields[1] + beyond;
            double phi = 0, lambda = 0;
            TMToLatLong(x, y, 0, ell, phi, lambda);
            // At the pole the series overshoot by a rounding.
            const double lat = std::clamp(phi / kRad, -90.0, 90.0);
            out = Degrees(o, lat) + ' ' + Degrees(o, ReduceLongitude(lon0 + lambda / kRad));
            return std::string();
        }
        double lat = 0, lon = 0;
        if (!f.Position(lat, lon))
            return f.Error;
        const double dl = std::remainder(lon - lon0, 360.0);
        if (!TMInDomain(lat * kRad, dl * kRad, 0))
            return line.Fields[0] + " " + line.Fields[1] + beyond;
        double x = 0, y = 0;
        LatLongToTM(lat * kRad, dl * kRad, 0, ell, x, y);
        out = Metres(o, x) + ' ' + Metres(o, y);
        return std::string();
    });
}

int RunCart(const GeoOptions& o, TGeoEllipsoid ell) {
    return ForEachLine("geo cart", o.Args, [&](const InputLine& line, std::string& out) {
        LineFields f{line, {}};
        if (o.Reverse) {
            if (!f.Count(3, "X Y Z"))
                return f.Error;
            const double x = f.Number(0, "X"), y = f.Number(1, "Y"), z = f.Number(2, "Z");
            if (!f.Error.empty())
                return f.Error;
            double lat = 0, lon = 0, h = 0;
            CartesianToGeo(x, y, z, ell, lat, lon, h);
            out = Degrees(o, lat) + ' ' + Degrees(o, lon) + ' ' + Metres(o, h);
            return std::string();
        }
        if (line.Fields.size() != 2 && !f.Count(3, "LATITUDE LONGITUDE [HEIGHT]"))
            return f.Error;
        double lat = 0, lon = 0;
        f.LatLong(0, lat, lon);
        const double h = line.Fields.size() == 3 ? f.Number(2, "height") : 0.0;
        if (!f.Error.empty())
            return f.Error;
        double x = 0, y = 0, z = 0;
        GeoToCartesian(lat, lon, h, ell, x, y, z);
        out = Metres(o, x) + ' ' + Metres(o, y) + ' ' + Metres(o, z);
        return std::string();
    });
}

int ListDatums() {
    for (int32_t i = 1; i <= DatumCount; ++i) {
        const TDatumData& d = *DatumDataRow(i);
        std::cout << i << '\t' << d.Name.str() << '\t' << d.Region.str() << '\t'
                  << GeoEllipsoidId[d.Ellipsoid] << '\n';
    }
    return 0;
}

int RunDatum(const GeoOptions& o) {
    if (o.List)
        return ListDatums();
    return ForEachLine("geo datum", o.Args, [&](const InputLine& line, std::string& out) {
        LineFields f{line, {}};
        if (line.Fields.size() != 2 && !f.Count(3, "LATITUDE LONGITUDE [HEIGHT]"))
            return f.Error;
        double lat = 0, lon = 0;
        f.LatLong(0, lat, lon);
        const double h = line.Fields.size() == 3 ? f.Number(2, "height") : 0.0;
        if (!f.Error.empty())
            return f.Error;
        double outLat = 0, outLon = 0, outH = 0;
        const int32_t rc = HelmertTransform(o.From, lat, lon, h, o.To, outLat, outLon, outH);
        if (rc != 0)
            return "datum shift failed with result " + std::to_string(rc);
        out = Degrees(o, outLat) + ' ' + Degrees(o, outLon) + ' ' + Metres(o, outH);
        return std::string();
    });
}

int RunZone(const GeoOptions& o) {
    return ForEachLine("geo zone", o.Args, [&](const InputLine& line, std::string& out) {
        LineFields f{line, {}};
        double lat = 0, lon = 0;
        if (!f.Position(lat, lon))
            return f.Error;
        int32_t zone = 0;
        char band = ' ';
        GeoToUTMZone(lat, ZoneLongitude(lon), zone, band);
        if (zone == 0)
            return "outside the UTM area (latitudes -80 to 84): " + line.Fields[0] + " " +
                   line.Fields[1];
        out = EncodeUTMZone(zone, lat < 0) + ' ' + band;
        return std::string();
    });
}

int ListEllipsoids() {
    for (int32_t i = 0; i < GeoEllipsoidCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const auto& ax = GeoEllipsoidData[k];
        std::cout << i << '\t' << GeoEllipsoidId[k] << '\t' << GeoEllipsoidName[k] << '\t'
                  << Fixed(ax.a, 4) << '\t' << Fixed(ax.b, 6) << '\n';
    }
    return 0;
}

int ListCountries() {
    for (const TCountryData& c : CountryData)
        std::cout << c.ISO3166_2.str() << '\t' << c.ISO3166_3.str() << '\t' << c.Fips10.str()
                  << '\t' << c.Name.str() << '\t' << Fixed(c.CLat, 4) << '\t' << Fixed(c.CLong, 4)
                  << '\t' << c.Capital.str() << '\t' << Fixed(c.CapLat, 4) << '\t'
                  << Fixed(c.CapLong, 4) << '\t' << c.CapAlt << '\n';
    return 0;
}

} // namespace

void AddGeoCommands(CLI::App& App, int& ExitCode) {
    auto* geo = App.add_subcommand("geo", "Geodesy: grid projections, MGRS references, Cartesian "
                                          "coordinates, datum shifts, ellipsoids and countries");
    geo->require_subcommand(1);
    auto o = std::make_shared<GeoOptions>();

    const char* pointsHelp =
        "The point; without it, one point per line on standard input, and one output line per "
        "input line: the result, 'ERROR: <reason>' for a line that fails (numbered on standard "
        "error, with a count at the end), blank and '#' comment lines as they are. Fields are "
        "separated by spaces or commas. Angles: 48.125, -48.125, 48.125N, N48.125, "
        "48°07'30\"N, 48d07'30\", 48:07:30; hemisphere letters may put the longitude first. "
        "Longitudes beyond -180..180 are reduced into it";
    auto common = [&](CLI::App* sub, bool withEllipsoid) {
        sub->add_option("point", o->Args, pointsHelp);
        sub->add_option("--precision", o->Precision, "Decimals of metres (degrees get 5 more)")
            ->check(CLI::Range(0, 12))
            ->capture_default_str();
        if (withEllipsoid)
            sub->add_option("--ellipsoid", o->Ellipsoid, "Ellipsoid identifier or number")
                ->capture_default_str();
    };
    auto withEllipsoid = [o, &ExitCode](int (*run)(const GeoOptions&, TGeoEllipsoid)) {
        return [o, &ExitCode, run] {
            const auto ell = FindEllipsoid(o->Ellipsoid);
            if (!ell)
                throw CLI::ValidationError("--ellipsoid", "unknown ellipsoid '" + o->Ellipsoid +
                                                              "' (see cartaris geo ellipsoids)");
            ExitCode = run(*o, *ell);
        };
    };

    // A conversion with a forward and a reverse direction on one ellipsoid.
    auto addConversion = [&](const char* name, const std::string& help, const char* reverseHelp,
                             int (*run)(const GeoOptions&, TGeoEllipsoid)) {
        auto* sub = geo->add_subcommand(name, help);
        common(sub, true);
        sub->add_flag("--reverse,-r", o->Reverse, reverseHelp);
        sub->callback(withEllipsoid(run));
        return sub;
    };
    addConversion("utm",
                  std::string("Latitude (-80 to 84) and longitude to UTM zone, easting and "
                              "northing, e.g. 32n 691587 5334759 (or back with --reverse: ZONE "
                              "EASTING NORTHING). Zone notation: ") +
                      ZoneNotation +
                      ". The reverse takes eastings 0 to 1000 km and northings -9100 to 9600 km "
                      "(n) or 900 to 19600 km (s), within 6° of the zone's central meridian",
                  "UTM to latitude and longitude", RunUtm);
    addConversion("ups",
                  "Latitude and longitude to polar stereographic n|s, easting and northing, "
                  "e.g. n 2000000 1388919 (or back with --reverse). Eastings and northings lie "
                  "within 1200 to 2800 km about the north pole, 700 to 3300 km about the south "
                  "pole",
                  "UPS to latitude and longitude", RunUps);
    addConversion("tm",
                  "Transverse Mercator with scale 1 about --lon0: latitude and longitude to x y "
                  "(or back with --reverse). Only within 6° of the central meridian, where the "
                  "series are good to 1 mm; further points are refused",
                  "x y to latitude and longitude", RunTm)
        ->add_option("--lon0", o->Lon0, "Central meridian, degrees")
        ->required();
    addConversion("cart",
                  "Latitude, longitude and height to earth-centred X Y Z (or back with "
                  "--reverse)",
                  "X Y Z to latitude, longitude and height", RunCart);

    auto* mgrs = geo->add_subcommand(
        "mgrs", "Latitude and longitude (WGS 84) to an MGRS reference, e.g. 32UPU9123456789, "
                "in the UTM zones and the polar caps (or back with --reverse: the reference, "
                "upper or lower case, with or without spaces between its parts)");
    mgrs->add_option("point", o->Args,
                     std::string(pointsHelp) + ". With --reverse, the reference instead");
    mgrs->add_option("--precision", o->Digits,
                     "Digits per coordinate: 0 (the 100 km square) to 5 (1 m); references "
                     "truncate, so that the point lies in the square named")
        ->check(CLI::Range(0, MGRSMaxPrecision))
        ->capture_default_str();
    auto* reverse = mgrs->add_flag("--reverse,-r", o->Reverse,
                                   "MGRS reference to the latitude and longitude of the centre "
                                   "of its square (8 decimals)");
    mgrs->add_flag("--corner", o->Corner,
                   "With --reverse, the south-west corner of the square instead of its centre")
        ->needs(reverse);
    mgrs->callback([o, &ExitCode] { ExitCode = RunMgrs(*o); });

    auto* datum = geo->add_subcommand(
        "datum", "Shift latitude, longitude and height from datum --from to datum --to "
                 "(numbers of --list; 269 is WGS 84)");
    common(datum, false);
    datum->add_option("--from", o->From, "Source datum number")
        ->check(CLI::Range(1, DatumCount))
        ->capture_default_str();
    datum->add_option("--to", o->To, "Target datum number")
        ->check(CLI::Range(1, DatumCount))
        ->capture_default_str();
    datum->add_flag("--list", o->List, "List the datums: number, name, region, ellipsoid");
    datum->callback([o, &ExitCode] { ExitCode = RunDatum(*o); });

    auto* zone = geo->add_subcommand(
        "zone", "UTM zone with its hemisphere, and the latitude band letter, of latitude and "
                "longitude, e.g. 32n U");
    common(zone, false);
    zone->callback([o, &ExitCode] { ExitCode = RunZone(*o); });

    geo->add_subcommand("ellipsoids", "List the ellipsoids: number, identifier, name, a, b")
        ->callback([&ExitCode] { ExitCode = ListEllipsoids(); });
    geo->add_subcommand("countries", "List the countries: ISO codes, FIPS code, name, centre, "
                                     "capital and its position and altitude")
        ->callback([&ExitCode] { ExitCode = ListCountries(); });
}

} // namespace cartaris::cli
