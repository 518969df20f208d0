// `cartaris geo`: the geodesy functions over points from the command line or
// standard input, one point per line.
#include "commands.h"

#include "cli_input.h"

#include "Nrv_geobasics.h"

#include <CLI/CLI.hpp>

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

// "32U" or "32N"/"32S": zone number and hemisphere of a UTM position.
bool ParseZone(const std::string& Text, int32_t& Zone, bool& South) {
    std::size_t n = 0;
    while (n < Text.size() && n < 2 && Text[n] >= '0' && Text[n] <= '9')
        ++n;
    if (n == 0 || n + 1 != Text.size())
        return false;
    Zone = std::stoi(Text.substr(0, n));
    const char band = static_cast<char>(Text[n] & ~0x20);
    if (Zone < 1 || Zone > 60 || band < 'C' || band > 'X' || band == 'I' || band == 'O')
        return false;
    // Bands C..M lie south of the equator; "S" alone is a band too (the
    // 8° band north of 0°), so the hemisphere follows the band letter.
    South = band < 'N';
    return true;
}

int RunUtm(const GeoOptions& o, TGeoEllipsoid ell) {
    return ForEachLine("geo utm", o.Args, [&](const InputLine& line) {
        LineFields f{line, {}};
        if (o.Reverse) {
            if (!f.Count(3, "ZONE EASTING NORTHING, e.g. 32U 691608 5335925"))
                return f.Error;
            int32_t zone = 0;
            bool south = false;
            if (!ParseZone(line.Fields[0], zone, south))
                return "cannot read zone '" + line.Fields[0] + "' (zone 1-60 and band letter)";
            const double e = f.Number(1, "easting"), n = f.Number(2, "northing");
            if (!f.Error.empty())
                return f.Error;
            double lat = 0, lon = 0;
            UTMToLatLong(e, n, zone, south, ell, lat, lon);
            std::cout << Degrees(o, lat) << ' ' << Degrees(o, lon) << '\n';
            return std::string();
        }
        double lat = 0, lon = 0;
        if (!f.Position(lat, lon))
            return f.Error;
        const std::string zone = GeoToUTMZone(lat, lon);
        if (zone.empty())
            return "outside the UTM area (latitude -80 to 84, longitude -180 to 180): " +
                   line.Fields[0] + " " + line.Fields[1];
        int32_t z = 0;
        double e = 0, n = 0;
        LatLongToUTM(lat, lon, ell, z, e, n);
        std::cout << zone << ' ' << Metres(o, e) << ' ' << Metres(o, n) << '\n';
        return std::string();
    });
}

int RunUps(const GeoOptions& o, TGeoEllipsoid ell) {
    return ForEachLine("geo ups", o.Args, [&](const InputLine& line) {
        LineFields f{line, {}};
        if (o.Reverse) {
            if (!f.Count(3, "N|S EASTING NORTHING"))
                return f.Error;
            const std::string& h = line.Fields[0];
            if (h != "N" && h != "S" && h != "n" && h != "s")
                return "cannot read hemisphere '" + h + "' (N or S)";
            const double e = f.Number(1, "easting"), n = f.Number(2, "northing");
            if (!f.Error.empty())
                return f.Error;
            double lat = 0, lon = 0;
            UPSToLatLong(e, n, h == "S" || h == "s", ell, lat, lon);
            std::cout << Degrees(o, lat) << ' ' << Degrees(o, lon) << '\n';
            return std::string();
        }
        double lat = 0, lon = 0;
        if (!f.Position(lat, lon))
            return f.Error;
        double e = 0, n = 0;
        LatLongToUPS(lat, lon, ell, e, n);
        std::cout << (lat < 0 ? 'S' : 'N') << ' ' << Metres(o, e) << ' ' << Metres(o, n) << '\n';
        return std::string();
    });
}

int RunTm(const GeoOptions& o, TGeoEllipsoid ell) {
    constexpr double rad = std::numbers::pi / 180;
    return ForEachLine("geo tm", o.Args, [&](const InputLine& line) {
        LineFields f{line, {}};
        if (o.Reverse) {
            if (!f.Count(2, "X Y"))
                return f.Error;
            const double x = f.Number(0, "x"), y = f.Number(1, "y");
            if (!f.Error.empty())
                return f.Error;
            double phi = 0, lambda = 0;
            TMToLatLong(x, y, o.Lon0 * rad, ell, phi, lambda);
            std::cout << Degrees(o, phi / rad) << ' ' << Degrees(o, lambda / rad) << '\n';
            return std::string();
        }
        double lat = 0, lon = 0;
        if (!f.Position(lat, lon))
            return f.Error;
        double x = 0, y = 0;
        LatLongToTM(lat * rad, lon * rad, o.Lon0 * rad, ell, x, y);
        std::cout << Metres(o, x) << ' ' << Metres(o, y) << '\n';
        return std::string();
    });
}

int RunCart(const GeoOptions& o, TGeoEllipsoid ell) {
    return ForEachLine("geo cart", o.Args, [&](const InputLine& line) {
        LineFields f{line, {}};
        if (o.Reverse) {
            if (!f.Count(3, "X Y Z"))
                return f.Error;
            const double x = f.Number(0, "X"), y = f.Number(1, "Y"), z = f.Number(2, "Z");
            if (!f.Error.empty())
                return f.Error;
            double lat = 0, lon = 0, h = 0;
            CartesianToGeo(x, y, z, ell, lat, lon, h);
            std::cout << Degrees(o, lat) << ' ' << Degrees(o, lon) << ' ' << Metres(o, h) << '\n';
            return std::string();
        }
        if (line.Fields.size() != 2 && !f.Count(3, "LATITUDE LONGITUDE [HEIGHT]"))
            return f.Error;
        const double lat = f.Angle(0, AngleKind::Latitude), lon = f.Angle(1, AngleKind::Longitude);
        const double h = line.Fields.size() == 3 ? f.Number(2, "height") : 0.0;
        if (!f.LatitudeInRange(0, lat))
            return f.Error;
        double x = 0, y = 0, z = 0;
        GeoToCartesian(lat, lon, h, ell, x, y, z);
        std::cout << Metres(o, x) << ' ' << Metres(o, y) << ' ' << Metres(o, z) << '\n';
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
    return ForEachLine("geo datum", o.Args, [&](const InputLine& line) {
        LineFields f{line, {}};
        if (line.Fields.size() != 2 && !f.Count(3, "LATITUDE LONGITUDE [HEIGHT]"))
            return f.Error;
        const double lat = f.Angle(0, AngleKind::Latitude), lon = f.Angle(1, AngleKind::Longitude);
        const double h = line.Fields.size() == 3 ? f.Number(2, "height") : 0.0;
        if (!f.LatitudeInRange(0, lat))
            return f.Error;
        double outLat = 0, outLon = 0, outH = 0;
        const int32_t rc = HelmertTransform(o.From, lat, lon, h, o.To, outLat, outLon, outH);
        if (rc != 0)
            return "datum shift failed with result " + std::to_string(rc);
        std::cout << Degrees(o, outLat) << ' ' << Degrees(o, outLon) << ' ' << Metres(o, outH)
                  << '\n';
        return std::string();
    });
}

int RunZone(const GeoOptions& o) {
    return ForEachLine("geo zone", o.Args, [&](const InputLine& line) {
        LineFields f{line, {}};
        double lat = 0, lon = 0;
        if (!f.Position(lat, lon))
            return f.Error;
        const std::string zone = GeoToUTMZone(lat, lon);
        if (zone.empty())
            return "outside the UTM area: " + line.Fields[0] + " " + line.Fields[1];
        std::cout << zone << '\n';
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
    auto* geo = App.add_subcommand("geo", "Geodesy: grid projections, Cartesian coordinates, "
                                          "datum shifts, ellipsoids and countries");
    geo->require_subcommand(1);
    auto o = std::make_shared<GeoOptions>();

    const char* pointsHelp = "The point; without it, one point per line on standard input. "
                             "Angles: 48.125, -48.125, 48.125N, 48°07'30\"N";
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
                  "Latitude and longitude to UTM zone, easting and northing (or back with "
                  "--reverse: ZONE EASTING NORTHING, the zone with its band letter, e.g. 32U)",
                  "UTM to latitude and longitude", RunUtm);
    addConversion("ups",
                  "Latitude and longitude to polar stereographic N|S, easting and northing "
                  "(or back with --reverse)",
                  "UPS to latitude and longitude", RunUps);
    addConversion("tm",
                  "Transverse Mercator with scale 1 about --lon0: latitude and longitude to x y "
                  "(or back with --reverse)",
                  "x y to latitude and longitude", RunTm)
        ->add_option("--lon0", o->Lon0, "Central meridian, degrees")
        ->required();
    addConversion("cart",
                  "Latitude, longitude and height to earth-centred X Y Z (or back with "
                  "--reverse)",
                  "X Y Z to latitude, longitude and height", RunCart);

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

    auto* zone = geo->add_subcommand("zone", "UTM zone and band of latitude and longitude");
    common(zone, false);
    zone->callback([o, &ExitCode] { ExitCode = RunZone(*o); });

    geo->add_subcommand("ellipsoids", "List the ellipsoids: number, identifier, name, a, b")
        ->callback([&ExitCode] { ExitCode = ListEllipsoids(); });
    geo->add_subcommand("countries", "List the countries: ISO codes, FIPS code, name, centre, "
                                     "capital and its position and altitude")
        ->callback([&ExitCode] { ExitCode = ListCountries(); });
}

} // namespace cartaris::cli
