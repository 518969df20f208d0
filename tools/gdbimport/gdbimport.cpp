// gdbimport: builds the sample geographic database from Natural Earth data.
//
//   gdbimport --out data/database/world --date 2025-01-01
//       --countries data/sources/world-atlas/countries-50m.json
//       --rivers /usr/share/magics/50m/ne_50m_rivers_lake_centerlines.shp
//       --places /usr/share/magics/10m/ne_10m_populated_places_simple.shp
// (one command line; DATA-SOURCES.md has it ready to paste).
//
// What goes in (classes start at 1, as class 0 means "any class" to a search):
//   Border  every ring of every country (TopoJSON), cut at the 180th
//           meridian: class 1 the country's largest ring, 2 its other outer
//           rings, 3 inner rings (holes); Tag the ISO 3166-1 numeric code (0
//           where there is none); closed.
//   River   every part of every named river or lake centreline (cut at the
//           180th meridian, where one crosses it): class 1 river, 2 lake
//           centreline; Tag the Natural Earth scale rank.
//   Town    the national capitals: class 1 capital, 2 other capital (seat of
//           government, alternative capital); Tag the population.
//   City    the places of at least --min-city-pop people that are not
//           national capitals, as a polygon of one point: class 1 from 10
//           million, 2 from 3 million, 3 below; Tag the population.
// Every item carries the date --date. The output is the same byte for byte
// on every run with the same inputs.
#include "Nrv_gdbrings.h"
#include "Nrv_geodb.h"

#include <nlohmann/json.hpp>
#include <shapefil.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace cartaris;
using json = nlohmann::json;

namespace {

struct Options {
    std::string Out, Countries, Rivers, Places, Date;
    long MinCityPop = 1000000;
};

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "gdbimport: %s\nusage: gdbimport --out BASE --date YYYY-MM-DD --countries "
                 "TOPOJSON --rivers SHP --places SHP [--min-city-pop N]\n",
                 why);
    std::exit(2);
}

// Days from 1899-12-30 (TDateTime's epoch) to a civil date.
TDateTime dateOf(const std::string& Text) {
    int y = 0, m = 0, d = 0;
    if (std::sscanf(Text.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3 || m < 1 || m > 12 || d < 1 ||
        d > 31)
        usage("--date must read YYYY-MM-DD");
    // Civil-to-days after H. Hinnant, counted from 1970-01-01 (25569 days
    // after 1899-12-30).
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 25569;
}

// Rings of a TopoJSON topology, decoded from its delta-encoded arcs.
class Topology {
public:
    explicit Topology(const json& Topo) {
        const auto& t = Topo.at("transform");
        const double sx = t.at("scale")[0], sy = t.at("scale")[1];
        const double tx = t.at("translate")[0], ty = t.at("translate")[1];
        for (const auto& arc : Topo.at("arcs")) {
            std::vector<TSCoords> pts;
            long x = 0, y = 0;
            for (const auto& p : arc) {
                x += p[0].get<long>();
                y += p[1].get<long>();
                pts.push_back({static_cast<float>(y * sy + ty), static_cast<float>(x * sx + tx)});
            }
            FArcs.push_back(std::move(pts));
        }
    }

    // A ring from its arc indexes (~i: arc i reversed), without the closing
    // point that repeats the first.
    TgdbPolygon ring(const json& ArcIds) const {
        TgdbPolygon out;
        for (const auto& id : ArcIds) {
            const long i = id.get<long>();
            const bool reversed = i < 0;
            const auto k = static_cast<std::size_t>(reversed ? ~i : i);
            if (k >= FArcs.size())
                throw std::runtime_error("arc index out of range");
            std::vector<TSCoords> arc = FArcs[k];
            if (reversed)
                std::reverse(arc.begin(), arc.end());
            // Consecutive arcs share their joining point.
            out.insert(out.end(), arc.begin() + (out.empty() ? 0 : 1), arc.end());
        }
        if (out.size() > 1 && out.front() == out.back())
            out.pop_back();
        return out;
    }

private:
    std::vector<std::vector<TSCoords>> FArcs;
};

struct Box {
    float LatLo = 90, LatHi = -90, LonLo = 180, LonHi = -180;
    explicit Box(const TgdbPolygon& P) {
        for (const TSCoords& c : P) {
            LatLo = std::min(LatLo, c.Latit);
            LatHi = std::max(LatHi, c.Latit);
            LonLo = std::min(LonLo, c.Longit);
            LonHi = std::max(LonHi, c.Longit);
        }
    }
    bool Holds(const Box& B) const {
        return B.LatLo >= LatLo && B.LatHi <= LatHi && B.LonLo >= LonLo && B.LonHi <= LonHi;
    }
};

// Even-odd rule in the plane of longitude and latitude.
bool inRing(const TgdbPolygon& R, const TSCoords& P) {
    bool in = false;
    for (std::size_t i = 0, j = R.size() - 1; i < R.size(); j = i++)
        if ((R[i].Latit > P.Latit) != (R[j].Latit > P.Latit)) {
            const double x = R[i].Longit + (double{P.Latit} - R[i].Latit) *
                                               (double{R[j].Longit} - R[i].Longit) /
                                               (double{R[j].Latit} - R[i].Latit);
            if (P.Longit < x)
                in = !in;
        }
    return in;
}

// Whether ring Inner lies inside ring Outer: most of a sample of its points
// do (a hole may touch its outer ring at a point or two).
bool inside(const TgdbPolygon& Inner, const TgdbPolygon& Outer) {
    if (!Box(Outer).Holds(Box(Inner)))
        return false;
    const std::size_t step = std::max<std::size_t>(1, Inner.size() / 15);
    int in = 0, out = 0;
    for (std::size_t i = 0; i < Inner.size(); i += step)
        (inRing(Outer, Inner[i]) ? in : out) += 1;
    return in > out;
}

int importCountries(TGeoDB& DB, const std::string& Path, TDateTime Date) {
    std::ifstream in(Path);
    if (!in)
        throw std::runtime_error("cannot open " + Path);
    const json topo = json::parse(in);
    const Topology t(topo);
    int n = 0;
    for (const auto& g : topo.at("objects").at("countries").at("geometries")) {
        const std::string name = g.at("properties").at("name");
        const int32_t iso = g.contains("id") ? std::atoi(g["id"].get<std::string>().c_str()) : 0;
        // Polygons as lists of rings.
        std::vector<json> polygons;
        if (g.at("type") == "Polygon")
            polygons.push_back(g.at("arcs"));
        else if (g.at("type") == "MultiPolygon")
            for (const auto& p : g.at("arcs"))
                polygons.push_back(p);
        // The rings cut at the 180th meridian. Which part is a hole is told
        // by the plane, not by the ring's place in the TopoJSON polygon: the
        // coast round a pole, a hole of its polygon on the sphere, is the
        // outer ring once it is closed along the pole.
        struct Part {
            TgdbPolygon Points;
            std::size_t Polygon;
            double Area;
            bool Hole = false;
        };
        std::vector<Part> parts;
        for (std::size_t p = 0; p < polygons.size(); ++p)
            for (const auto& r : polygons[p])
                for (TgdbPolygon& q : SplitAtAntimeridian(t.ring(r), true)) {
                    const double area = std::fabs(RingArea(q));
                    parts.push_back({std::move(q), p, area});
                }
        for (Part& a : parts) {
            int around = 0;
            for (const Part& b : parts)
                around += &a != &b && a.Polygon == b.Polygon && inside(a.Points, b.Points);
            a.Hole = around % 2 == 1;
        }
        std::size_t largest = 0;
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (!parts[i].Hole && (parts[largest].Hole || parts[i].Area > parts[largest].Area))
                largest = i;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const uint8_t cls = i == largest ? 1 : parts[i].Hole ? 3 : 2;
            DB.AddBorder(TgdbName(name), parts[i].Points, true, Date, 0, 0, 0, 0, 0, 0, cls, iso);
            ++n;
        }
    }
    return n;
}

struct Shape {
    SHPHandle Shp = nullptr;
    DBFHandle Dbf = nullptr;
    explicit Shape(const std::string& Path) {
        Shp = SHPOpen(Path.c_str(), "rb");
        Dbf = DBFOpen(Path.c_str(), "rb");
        if (Shp == nullptr || Dbf == nullptr)
            throw std::runtime_error("cannot open shapefile " + Path);
    }
    ~Shape() {
        SHPClose(Shp);
        DBFClose(Dbf);
    }
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;
    int field(const char* Name) const {
        const int f = DBFGetFieldIndex(Dbf, Name);
        if (f < 0)
            throw std::runtime_error(std::string("shapefile has no field ") + Name);
        return f;
    }
    // Natural Earth's attribute tables are Windows-1252.
    std::string text(int Rec, int Field) const {
        return Win1252ToUtf8(DBFReadStringAttribute(Dbf, Rec, Field));
    }
    int records() const { return DBFGetRecordCount(Dbf); }
};

int importRivers(TGeoDB& DB, const std::string& Path, TDateTime Date) {
    const Shape s(Path);
    const int fName = s.field("name"), fCla = s.field("featurecla"), fRank = s.field("scalerank");
    int n = 0;
    for (int r = 0; r < s.records(); ++r) {
        const std::string name = s.text(r, fName);
        if (name.empty())
            continue;
        const uint8_t cls = s.text(r, fCla) == "Lake Centerline" ? 2 : 1;
        const int32_t rank = DBFReadIntegerAttribute(s.Dbf, r, fRank);
        std::unique_ptr<SHPObject, void (*)(SHPObject*)> o(SHPReadObject(s.Shp, r),
                                                           SHPDestroyObject);
        if (!o)
            throw std::runtime_error("cannot read shape " + std::to_string(r) + " of " + Path);
        for (int part = 0; part < std::max(o->nParts, 1); ++part) {
            const int from = o->nParts > 0 ? o->panPartStart[part] : 0;
            const int to = part + 1 < o->nParts ? o->panPartStart[part + 1] : o->nVertices;
            TgdbPolygon line;
            for (int v = from; v < to; ++v)
                line.push_back({static_cast<float>(o->padfY[v]), static_cast<float>(o->padfX[v])});
            if (line.size() < 2)
                continue;
            for (const TgdbPolygon& part : SplitAtAntimeridian(line, false)) {
                DB.AddRiver(TgdbName(name), part, Date, 0, 0, 0, 0, 0, 0, cls, rank);
                ++n;
            }
        }
    }
    return n;
}

void importPlaces(TGeoDB& DB, const std::string& Path, TDateTime Date, long MinCityPop, int& Towns,
                  int& Cities) {
    const Shape s(Path);
    const int fName = s.field("name"), fCla = s.field("featurecla"), fPop = s.field("pop_max");
    const int fLat = s.field("latitude"), fLon = s.field("longitude");
    for (int r = 0; r < s.records(); ++r) {
        const std::string cla = s.text(r, fCla);
        const long pop = DBFReadIntegerAttribute(s.Dbf, r, fPop);
        const TSCoords at{static_cast<float>(DBFReadDoubleAttribute(s.Dbf, r, fLat)),
                          static_cast<float>(DBFReadDoubleAttribute(s.Dbf, r, fLon))};
        const TgdbName name(s.text(r, fName));
        if (cla == "Admin-0 capital" || cla == "Admin-0 capital alt") {
            DB.AddTown(name, Date, 0, at, 0, cla == "Admin-0 capital" ? 1 : 2,
                       static_cast<int32_t>(pop));
            ++Towns;
        } else if (pop >= MinCityPop) {
            const uint8_t cls = pop >= 10000000 ? 1 : pop >= 3000000 ? 2 : 3;
            DB.AddCity(name, {at}, false, Date, 0, 0, 0, 0, 0, 0, cls, static_cast<int32_t>(pop));
            ++Cities;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            usage(("missing value of " + a).c_str());
        const std::string v = argv[++i];
        if (a == "--out")
            o.Out = v;
        else if (a == "--countries")
            o.Countries = v;
        else if (a == "--rivers")
            o.Rivers = v;
        else if (a == "--places")
            o.Places = v;
        else if (a == "--date")
            o.Date = v;
        else if (a == "--min-city-pop")
            o.MinCityPop = std::atol(v.c_str());
        else
            usage(("unknown option " + a).c_str());
    }
    if (o.Out.empty() || o.Countries.empty() || o.Rivers.empty() || o.Places.empty() ||
        o.Date.empty())
        usage("--out, --date, --countries, --rivers and --places are required");
    const TDateTime date = dateOf(o.Date);
    try {
        // A fresh database: the files of an earlier run would be added to.
        for (const char* ext :
             {".nrvgds", ".nrvgdd", ".nrvgi0", ".nrvgi1", ".nrvgi2", ".nrvgi3", ".nrvgi4"})
            std::remove((o.Out + ext).c_str());
        TGeoDB db(nullptr);
        db.SetDBName(o.Out);
        db.SetLazyWrite(true);
        const int borders = importCountries(db, o.Countries, date);
        const int rivers = importRivers(db, o.Rivers, date);
        int towns = 0, cities = 0;
        importPlaces(db, o.Places, date, o.MinCityPop, towns, cities);
        db.SetLazyWrite(false);
        db.SetDescription("Natural Earth: countries, rivers, capitals, large cities");
        db.SetRevision(1);
        db.SetDBName("");
        std::printf("%s: %d borders, %d rivers, %d towns, %d cities\n", o.Out.c_str(), borders,
                    rivers, towns, cities);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gdbimport: %s\n", e.what());
        return 1;
    }
    return 0;
}
