// `cartaris db import` and `cartaris db export`: items from and to GeoJSON.
#include "db_common.h"

#include "Plt_files.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <limits>

namespace cartaris::cli::gdb {

namespace {

TDateTime Now() {
    return UnixTimeToLocalDateTime(static_cast<int64_t>(std::time(nullptr)));
}

// A JSON library message without its "[json.exception.…] " prefix.
std::string JsonMessage(const std::exception& E) {
    const std::string m = E.what();
    const auto p = m.find("] ");
    return m.front() == '[' && p != std::string::npos ? m.substr(p + 2) : m;
}

// The "type" member of a GeoJSON object, "" when there is none.
std::string TypeOf(const nlohmann::json& J) {
    if (!J.is_object() || !J.contains("type") || !J["type"].is_string())
        return {};
    return J["type"].get<std::string>();
}

std::string JsonString(std::string_view S) {
    std::string out = "\"";
    for (const char c : S) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

struct PendingItem {
    TgdbItem Kind = gitUndefined;
    std::string Name;
    TgdbPolygon Points;
    bool Closed = false;
    TDateTime Date = 0;
    int32_t State = 0, Tag = 0;
    float Altitude = 0;
    uint8_t Class = 0;
};

TSCoords Position(const nlohmann::json& P) {
    if (!P.is_array() || P.size() < 2 || !P[0].is_number() || !P[1].is_number())
        throw DbError("a position is not [longitude, latitude]");
    const double lon = P[0].get<double>(), lat = P[1].get<double>();
    if (!(std::fabs(lat) <= 90) || !(std::fabs(lon) <= 180))
        throw DbError("position out of range: [" + P[0].dump() + ", " + P[1].dump() + "]");
    return {static_cast<float>(lat), static_cast<float>(lon)};
}

TgdbPolygon Line(const nlohmann::json& L) {
    if (!L.is_array())
        throw DbError("a line is not an array of positions");
    TgdbPolygon out;
    for (const auto& p : L)
        out.push_back(Position(p));
    return out;
}

// A GeoJSON ring repeats its first position at its end; the item stores
// that as the closed flag instead.
TgdbPolygon Ring(const nlohmann::json& R) {
    TgdbPolygon p = Line(R);
    if (p.size() > 1 && p.front() == p.back())
        p.pop_back();
    return p;
}

template <class T> T IntProperty(const nlohmann::json& Props, const char* Key, T Default) {
    if (!Props.contains(Key) || Props[Key].is_null())
        return Default;
    const auto& v = Props[Key];
    if (!v.is_number_integer() || v.get<int64_t>() < std::numeric_limits<T>::min() ||
        v.get<int64_t>() > std::numeric_limits<T>::max())
        throw DbError(std::string("property '") + Key + "' is not an integer from " +
                      std::to_string(int64_t{std::numeric_limits<T>::min()}) + " to " +
                      std::to_string(int64_t{std::numeric_limits<T>::max()}));
    return static_cast<T>(v.get<int64_t>());
}

// The items of one feature: one per point, line or ring of its geometry.
void ReadFeature(const nlohmann::json& F, std::optional<TgdbItem> DefaultKind, TDateTime Now,
                 std::vector<PendingItem>& Out) {
    if (TypeOf(F) != "Feature")
        throw DbError("not a GeoJSON Feature");
    static const nlohmann::json kNone = nlohmann::json::object();
    const auto& props =
        F.contains("properties") && F["properties"].is_object() ? F["properties"] : kNone;
    const nlohmann::json geom = F.contains("geometry") ? F["geometry"] : nlohmann::json();
    const std::string type = TypeOf(geom);

    PendingItem it;
    if (props.contains("name") && !props["name"].is_null()) {
        if (!props["name"].is_string())
            throw DbError("property 'name' is not a string");
        it.Name = props["name"].get<std::string>();
    }
    std::optional<TgdbItem> kind = DefaultKind;
    if (props.contains("kind")) {
        if (!props["kind"].is_string() || !(kind = ParseKind(props["kind"].get<std::string>())))
            throw DbError("unknown kind " + props["kind"].dump());
    }
    if (!kind) {
        if (type == "Point" || type == "MultiPoint")
            kind = gitTown;
        else if (type == "LineString" || type == "MultiLineString")
            kind = gitRoute;
        else if (type == "Polygon" || type == "MultiPolygon")
            kind = gitBorder;
        else
            throw DbError("no kind, and no geometry to tell it");
    }
    if (*kind == gitBLOB || *kind >= gitUndefined)
        throw DbError("kind " + KindName(*kind) + " cannot be imported (use put-blob for files)");
    it.Kind = *kind;
    it.Class = IntProperty<uint8_t>(props, "class", 0);
    it.Tag = IntProperty<int32_t>(props, "tag", 0);
    it.State = IntProperty<int32_t>(props, "state", 0);
    if (props.contains("altitude") && !props["altitude"].is_null()) {
        if (!props["altitude"].is_number())
            throw DbError("property 'altitude' is not a number");
        it.Altitude = props["altitude"].get<float>();
    }
    it.Date = Now;
    if (props.contains("date") && !props["date"].is_null()) {
        const auto d =
            props["date"].is_string() ? ParseDate(props["date"].get<std::string>()) : std::nullopt;
        if (!d)
            throw DbError("property 'date' is not YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS");
        it.Date = *d;
    }
    std::optional<bool> closed;
    if (props.contains("closed") && !props["closed"].is_null()) {
        if (!props["closed"].is_boolean())
            throw DbError("property 'closed' is not true or false");
        closed = props["closed"].get<bool>();
    }

    const auto& c =
        geom.is_object() && geom.contains("coordinates") ? geom["coordinates"] : nlohmann::json();
    auto add = [&](TgdbPolygon Points, bool Closed) {
        PendingItem p = it;
        p.Points = std::move(Points);
        p.Closed = closed.value_or(Closed);
        Out.push_back(std::move(p));
    };
    auto arrayOf = [](const nlohmann::json& J, const char* What) -> const nlohmann::json& {
        if (!J.is_array())
            throw DbError(std::string("coordinates of a ") + What + " are not an array");
        return J;
    };
    if (it.Kind == gitTown) {
        if (type == "Point")
            add({Position(c)}, false);
        else if (type == "MultiPoint")
            for (const auto& p : arrayOf(c, "MultiPoint"))
                add({Position(p)}, false);
        else
            throw DbError("a Town needs a Point or MultiPoint geometry");
        return;
    }
    if (geom.is_null())
        add({}, false); // a polygon item without points
    else if (type == "Point")
        add({Position(c)}, false);
    else if (type == "MultiPoint")
        for (const auto& p : arrayOf(c, "MultiPoint"))
            add({Position(p)}, false);
    else if (type == "LineString")
        add(Line(c), false);
    else if (type == "MultiLineString")
        for (const auto& l : arrayOf(c, "MultiLineString"))
            add(Line(l), false);
    else if (type == "Polygon")
        for (const auto& r : arrayOf(c, "Polygon"))
            add(Ring(r), true);
    else if (type == "MultiPolygon")
        for (const auto& poly : arrayOf(c, "MultiPolygon"))
            for (const auto& r : arrayOf(poly, "MultiPolygon"))
                add(Ring(r), true);
    else
        throw DbError("unsupported geometry '" + type + "'");
}

void AddItem(TGeoDB& DB, const PendingItem& I) {
    const TgdbName name(I.Name);
    switch (I.Kind) {
    case gitTown:
        DB.AddTown(name, I.Date, I.State, I.Points.front(), I.Altitude, I.Class, I.Tag);
        break;
    case gitBorder:
        DB.AddBorder(name, I.Points, I.Closed, I.Date, I.State, 0, 0, 0, 0, I.Altitude, I.Class,
                     I.Tag);
        break;
    case gitCity:
        DB.AddCity(name, I.Points, I.Closed, I.Date, I.State, 0, 0, 0, 0, I.Altitude, I.Class,
                   I.Tag);
        break;
    case gitLake:
        DB.AddLake(name, I.Points, I.Date, I.State, 0, 0, 0, 0, I.Altitude, I.Class, I.Tag);
        break;
    case gitRiver:
        DB.AddRiver(name, I.Points, I.Date, I.State, 0, 0, 0, 0, I.Altitude, I.Class, I.Tag);
        break;
    case gitRoad:
        DB.AddRoad(name, I.Points, I.Date, I.State, 0, 0, 0, 0, I.Altitude, I.Class, I.Tag);
        break;
    default:
        DB.AddRoute(name, I.Points, I.Date, I.State, 0, 0, 0, 0, I.Altitude, I.Class, I.Tag);
        break;
    }
}

} // namespace

int RunImport(const DbOptions& O) {
    std::optional<TgdbItem> defaultKind;
    if (!O.DefaultKind.empty() && !(defaultKind = ParseKind(O.DefaultKind)))
        throw DbError("unknown kind '" + O.DefaultKind + "'");
    nlohmann::json doc;
    {
        std::ifstream file;
        if (O.File != "-") {
            file.open(O.File);
            if (!file)
                throw DbError("cannot open '" + O.File + "': " + std::strerror(errno));
        }
        try {
            doc = nlohmann::json::parse(O.File == "-" ? std::cin : file);
        } catch (const nlohmann::json::parse_error& e) {
            throw DbError(O.File + ": not JSON: " + JsonMessage(e));
        }
    }
    // Everything is read and checked before the first item is written, so
    // a bad feature leaves the database as it was.
    std::vector<PendingItem> items;
    const TDateTime now = Now();
    auto feature = [&](const nlohmann::json& F, std::size_t N) {
        try {
            ReadFeature(F, defaultKind, now, items);
        } catch (const DbError& e) {
            throw DbError(O.File + ": feature " + std::to_string(N) + ": " + e.what());
        } catch (const nlohmann::json::exception& e) {
            throw DbError(O.File + ": feature " + std::to_string(N) + ": " + JsonMessage(e));
        }
    };
    const std::string type = TypeOf(doc);
    if (type == "FeatureCollection" && doc.contains("features") && doc["features"].is_array()) {
        std::size_t n = 0;
        for (const auto& f : doc["features"])
            feature(f, ++n);
    } else if (type == "Feature") {
        feature(doc, 1);
    } else {
        throw DbError(O.File + ": not a GeoJSON FeatureCollection or Feature");
    }

    const auto db = OpenOrCreate(O.Db);
    const int32_t before = db->NumEntries();
    // Indexes are put in order once at the end instead of after every item.
    db->SetLazyWrite(true);
    ProgressBar bar(WantProgress(O, static_cast<int64_t>(items.size())));
    for (std::size_t i = 0; i < items.size(); ++i) {
        AddItem(*db, items[i]);
        bar.Show(static_cast<int64_t>(i + 1), static_cast<int64_t>(items.size()));
    }
    db->SetLazyWrite(false);
    bar.Done();
    if (!O.Description.empty())
        db->SetDescription(O.Description);
    if (!O.Quiet && items.empty())
        std::cout << "imported no items\n";
    else if (!O.Quiet)
        std::cout << "imported " << items.size() << " items as entries " << before + 1 << " to "
                  << db->NumEntries() << '\n';
    return 0;
}

int RunExport(const DbOptions& O) {
    const auto db = OpenExisting(O.Db);
    const std::vector<int32_t> entries = Select(*db, MakeFilter(O));
    std::ofstream file;
    if (!O.File.empty() && O.File != "-") {
        file.open(O.File, std::ios::binary | std::ios::trunc);
        if (!file)
            throw DbError("cannot create '" + O.File + "': " + std::strerror(errno));
    }
    std::ostream& out = O.File.empty() || O.File == "-" ? std::cout : file;
    auto pos = [](const TSCoords& c) { return "[" + Num(c.Longit) + "," + Num(c.Latit) + "]"; };
    int64_t skipped = 0;
    bool first = true;
    out << "{\"type\":\"FeatureCollection\",\"features\":[";
    for (const int32_t e : entries) {
        const TgdbData d = db->Data(e);
        if (d.ItemKind != gitTown && !IsPolygonKind(d.ItemKind)) {
            ++skipped; // BLOBs and undefined items have no geometry to give
            continue;
        }
        std::string geometry;
        if (d.ItemKind == gitTown) {
            geometry = "{\"type\":\"Point\",\"coordinates\":" + pos(ExtractLocation(d)) + "}";
        } else {
            TgdbPolygon p;
            if (!db->RetrievePolygon(e, p))
                throw DbError("the data file does not hold the points of entry " +
                              std::to_string(e) + " (see cartaris db check)");
            if (p.empty()) {
                geometry = "null";
            } else if (p.size() == 1) {
                geometry = "{\"type\":\"Point\",\"coordinates\":" + pos(p[0]) + "}";
            } else {
                const bool ring = d.Closed && p.size() >= 3;
                std::string coords = ring ? "[[" : "[";
                for (std::size_t i = 0; i < p.size(); ++i)
                    coords += (i ? "," : "") + pos(p[i]);
                if (ring)
                    coords += "," + pos(p[0]) + "]";
                geometry = std::string("{\"type\":\"") + (ring ? "Polygon" : "LineString") +
                           "\",\"coordinates\":" + coords + "]}";
            }
        }
        out << (first ? "\n" : ",\n") << "{\"type\":\"Feature\",\"properties\":{\"id\":" << d.ItemId
            << ",\"kind\":\"" << KindName(d.ItemKind) << "\",\"name\":" << JsonString(d.Name.str())
            << ",\"class\":" << int(d.ClassFlag) << ",\"tag\":" << d.Tag
            << ",\"state\":" << d.StateFlag
            << ",\"altitude\":" << (std::isfinite(d.Altitude) ? Num(d.Altitude) : "null")
            << ",\"date\":" << JsonString(DateText(d.Date));
        if (IsPolygonKind(d.ItemKind))
            out << ",\"closed\":" << (d.Closed ? "true" : "false");
        out << "},\"geometry\":" << geometry << "}";
        first = false;
    }
    out << "\n]}\n";
    out.flush();
    if (!out)
        throw DbError("cannot write the export");
    if (skipped > 0 && !O.Quiet)
        std::cerr << "cartaris db export: " << skipped
                  << " items without geometry (BLOBs, undefined kinds) left out\n";
    return 0;
}

} // namespace cartaris::cli::gdb
