// `cartaris db import` and `cartaris db export`: items from and to GeoJSON.
//
// The database's records fix what an item can hold: a name of 59
// Windows-1252 characters, single-precision positions without height, one
// line or ring per item. Import says what a file loses on the way in, one
// line for each kind of loss, before it writes anything, so that --strict
// can refuse the file instead.
#include "db_common.h"

#include "Nrv_gdbrings.h"
#include "Plt_files.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <numbers>
#include <set>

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

// ---------------------------------------------------------------------------
// What an import loses

enum Loss : uint8_t {
    lsCodePage,   // name characters outside Windows-1252
    lsNameCut,    // names beyond 59 characters
    lsPrecision,  // positions moved by the rounding to single precision
    lsAltitude,   // altitudes changed by it
    lsHeight,     // third coordinates
    lsHoles,      // inner rings of polygons
    lsOpened,     // rings stored as open lines by kinds whose lines are open
    lsProperties, // properties without a field
    lsCount
};

// What reading one feature changed: the losses, and the lines and rings cut
// at the 180th meridian (no loss: the parts hold every point).
struct FeatureReport {
    std::array<int64_t, lsCount> Count{};
    double Moved = 0; // the largest move of a position by rounding, metres
    std::string Name, StoredName;
    double Altitude = 0;
    float StoredAltitude = 0;
    std::vector<std::string> Properties;
    int64_t CutLines = 0, CutParts = 0;
};

// Metres of one degree on a sphere of the Earth's mean radius.
constexpr double MetresPerDegree = 6371008.8 * std::numbers::pi / 180;

// Whether a value survives a single-precision field: stored, then written
// as the shortest text of the stored value (as export writes it), it reads
// as the same number again.
bool KeepsValue(double V) {
    const auto f = static_cast<float>(V);
    if (static_cast<double>(f) == V)
        return true;
    const std::string text = Num(f);
    double back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    return back == V;
}

// "3 names", "1 name".
std::string Count(int64_t N, const char* One, const char* Many) {
    return std::to_string(N) + " " + (N == 1 ? One : Many);
}

std::string Metres(double M) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2g m", M);
    return buf;
}

std::string List(const std::vector<std::string>& Names) {
    std::string out;
    for (const std::string& n : Names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

// The summary line of one kind of loss over the whole file.
std::string LossLine(Loss L, int64_t N, double Moved, const std::vector<std::string>& Props) {
    switch (L) {
    case lsCodePage:
        return Count(N, "name", "names") +
               " with characters outside Windows-1252, stored with ? in their place";
    case lsNameCut:
        return Count(N, "name", "names") + " cut to 59 characters";
    case lsPrecision:
        return Count(N, "position", "positions") + " rounded to single precision, moved by up to " +
               Metres(Moved);
    case lsAltitude:
        return Count(N, "altitude", "altitudes") + " rounded to single precision";
    case lsHeight:
        return Count(N, "height", "heights") +
               " dropped (positions keep their longitude and latitude)";
    case lsHoles:
        return Count(N, "hole", "holes") + " dropped (polygons keep their outer ring)";
    case lsOpened:
        return Count(N, "ring stored as an open line", "rings stored as open lines") +
               " (a River, Road or Route is never closed)";
    default:
        return Count(N, "property", "properties") + " without a field not stored: " + List(Props);
    }
}

// The same for one feature, with what it was and what is stored.
std::string LossDetail(Loss L, const FeatureReport& R) {
    const int64_t n = R.Count[L];
    switch (L) {
    case lsCodePage:
        return "name " + JsonString(R.Name) + " stored as " + JsonString(R.StoredName);
    case lsNameCut:
        return "name cut to 59 characters: " + JsonString(R.StoredName);
    case lsPrecision:
        return Count(n, "position", "positions") + " rounded to single precision, moved by up to " +
               Metres(R.Moved);
    case lsAltitude:
        return "altitude " + nlohmann::json(R.Altitude).dump() + " stored as " +
               Num(R.StoredAltitude);
    case lsHeight:
        return Count(n, "height", "heights") + " dropped";
    case lsHoles:
        return Count(n, "hole", "holes") + " dropped";
    case lsOpened:
        return Count(n, "ring stored as an open line", "rings stored as open lines");
    default:
        return "properties not stored: " + List(R.Properties);
    }
}

// ---------------------------------------------------------------------------
// Reading features

struct PendingItem {
    std::size_t Feature = 0; // 1-based, for messages
    TgdbItem Kind = gitUndefined;
    std::string Name;
    TgdbPolygon Points;
    bool Closed = false;
    TDateTime Date = 0;
    int32_t State = 0, Tag = 0;
    float Altitude = 0;
    uint8_t Class = 0;
    int32_t Id = 0; // the identifier of the item the feature was exported from, 0: none
};

// The properties import reads; any other is reported as not stored.
const std::set<std::string> KnownProperties = {"name",     "kind", "class",  "tag", "state",
                                               "altitude", "date", "closed", "id"};

TSCoords Position(const nlohmann::json& P, FeatureReport& R) {
    if (!P.is_array() || P.size() < 2 || !P[0].is_number() || !P[1].is_number())
        throw DbError("a position is not [longitude, latitude]");
    const double lon = P[0].get<double>(), lat = P[1].get<double>();
    if (!(std::fabs(lat) <= 90) || !(std::fabs(lon) <= 180))
        throw DbError("position out of range: [" + P[0].dump() + ", " + P[1].dump() + "]");
    const TSCoords c{static_cast<float>(lat), static_cast<float>(lon)};
    if (P.size() > 2)
        ++R.Count[lsHeight];
    if (!KeepsValue(lat) || !KeepsValue(lon)) {
        ++R.Count[lsPrecision];
        const double dy = c.Latit - lat,
                     dx = (c.Longit - lon) * std::cos(lat * std::numbers::pi / 180);
        R.Moved = std::max(R.Moved, std::hypot(dx, dy) * MetresPerDegree);
    }
    return c;
}

// The coordinates member J of a geometry of type What, which must be an
// array with something in it.
const nlohmann::json& Filled(const nlohmann::json& J, const std::string& What) {
    if (!J.is_array())
        throw DbError("coordinates of a " + What + " are not an array");
    if (J.empty())
        throw DbError("empty " + What);
    return J;
}

TgdbPolygon Line(const nlohmann::json& L, const std::string& What, FeatureReport& R) {
    TgdbPolygon out;
    for (const auto& p : Filled(L, What))
        out.push_back(Position(p, R));
    return out;
}

// A GeoJSON ring repeats its first position at its end; the item stores
// that as the closed flag instead.
TgdbPolygon Ring(const nlohmann::json& L, FeatureReport& R) {
    TgdbPolygon p = Line(L, "ring", R);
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

// The items of one feature: one per point, line or polygon of its geometry
// (a polygon's outer ring; its holes have no place in an item), each line
// or ring cut at the 180th meridian into one item per part.
void ReadFeature(const nlohmann::json& F, std::optional<TgdbItem> DefaultKind, TDateTime Now,
                 bool Update, std::vector<PendingItem>& Out, FeatureReport& R) {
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
        R.Name = it.Name;
        R.StoredName = TgdbName(it.Name).str();
        const std::string bytes = Utf8ToWin1252(it.Name);
        R.Count[lsCodePage] = Win1252ToUtf8(bytes) != it.Name;
        R.Count[lsNameCut] = bytes.size() > TgdbName::Capacity();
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
        R.Altitude = props["altitude"].get<double>();
        it.Altitude = R.StoredAltitude = static_cast<float>(R.Altitude);
        R.Count[lsAltitude] = !KeepsValue(R.Altitude);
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
    // The identifier export writes. Only --update acts on it, and only then
    // must it be one; without it a file from elsewhere may carry any id.
    if (props.contains("id") && !props["id"].is_null()) {
        const auto& id = props["id"];
        if (id.is_number_integer() && id.get<int64_t>() > 0 &&
            id.get<int64_t>() <= std::numeric_limits<int32_t>::max())
            it.Id = static_cast<int32_t>(id.get<int64_t>());
        else if (Update)
            throw DbError("property 'id' is not an item identifier (an integer from 1 on)");
    }
    for (const auto& [key, value] : props.items())
        if (!value.is_null() && KnownProperties.count(key) == 0)
            R.Properties.push_back(key);
    R.Count[lsProperties] = static_cast<int64_t>(R.Properties.size());

    const auto& c =
        geom.is_object() && geom.contains("coordinates") ? geom["coordinates"] : nlohmann::json();
    // What the item's kind makes of a line: lakes are closed, rivers, roads
    // and routes open, borders and cities as the file says.
    auto closedAs = [&](bool Ring) {
        switch (it.Kind) {
        case gitLake:
            return true;
        case gitRiver:
        case gitRoad:
        case gitRoute:
            R.Count[lsOpened] += Ring || closed.value_or(false);
            return false;
        default:
            return closed.value_or(Ring);
        }
    };
    auto add = [&](TgdbPolygon Points, bool Ring) {
        PendingItem p = it;
        p.Closed = closedAs(Ring);
        std::vector<TgdbPolygon> parts = SplitAtAntimeridian(Points, p.Closed);
        if (parts.size() != 1 || parts[0] != Points) {
            ++R.CutLines;
            R.CutParts += static_cast<int64_t>(parts.size());
        }
        for (TgdbPolygon& part : parts) {
            p.Points = std::move(part);
            Out.push_back(p);
        }
    };
    auto polygon = [&](const nlohmann::json& Rings) {
        Filled(Rings, "Polygon");
        add(Ring(Rings[0], R), true);
        // Holes are read for their faults only: all of each is lost.
        FeatureReport dropped;
        for (std::size_t h = 1; h < Rings.size(); ++h)
            (void)Ring(Rings[h], dropped);
        R.Count[lsHoles] += static_cast<int64_t>(Rings.size()) - 1;
    };
    if (it.Kind == gitTown) {
        if (type == "Point")
            add({Position(c, R)}, false);
        else if (type == "MultiPoint")
            for (const auto& p : Filled(c, "MultiPoint"))
                add({Position(p, R)}, false);
        else
            throw DbError("a Town needs a Point or MultiPoint geometry");
        return;
    }
    if (geom.is_null())
        add({}, false); // a polygon item without points
    else if (type == "Point")
        add({Position(c, R)}, false);
    else if (type == "MultiPoint")
        for (const auto& p : Filled(c, "MultiPoint"))
            add({Position(p, R)}, false);
    else if (type == "LineString")
        add(Line(c, "LineString", R), false);
    else if (type == "MultiLineString")
        for (const auto& l : Filled(c, "MultiLineString"))
            add(Line(l, "LineString", R), false);
    else if (type == "Polygon")
        polygon(c);
    else if (type == "MultiPolygon")
        for (const auto& poly : Filled(c, "MultiPolygon"))
            polygon(poly);
    else
        throw DbError("unsupported geometry '" + type + "'");
}

// Adds the item (Entry 0) or replaces entry Entry by it.
void StoreItem(TGeoDB& DB, int32_t Entry, const PendingItem& I) {
    const TgdbName name(I.Name);
    const TgdbPolygon& p = I.Points;
    switch (I.Kind) {
    case gitTown:
        if (Entry > 0)
            DB.ReplaceTown(Entry, name, I.Date, I.State, p.front(), I.Altitude, I.Class, I.Tag);
        else
            DB.AddTown(name, I.Date, I.State, p.front(), I.Altitude, I.Class, I.Tag);
        break;
    case gitBorder:
        if (Entry > 0)
            DB.ReplaceBorder(Entry, name, p, I.Closed, I.Date, I.State, 0, 0, 0, 0, I.Altitude,
                             I.Class, I.Tag);
        else
            DB.AddBorder(name, p, I.Closed, I.Date, I.State, 0, 0, 0, 0, I.Altitude, I.Class,
                         I.Tag);
        break;
    case gitCity:
        if (Entry > 0)
            DB.ReplaceCity(Entry, name, p, I.Closed, I.Date, I.State, 0, 0, 0, 0, I.Altitude,
                           I.Class, I.Tag);
        else
            DB.AddCity(name, p, I.Closed, I.Date, I.State, 0, 0, 0, 0, I.Altitude, I.Class, I.Tag);
        break;
    case gitLake:
        if (Entry > 0)
            DB.ReplaceLake(Entry, name, p, I.Date, I.State, 0, 0, 0, 0, I.Altitude, I.Class, I.Tag);
        else
            DB.AddLake(name, p, I.Date, I.State, 0, 0, 0, 0, I.Altitude, I.Class, I.Tag);
        break;
    case gitRiver:
        if (Entry > 0)
            DB.ReplaceRiver(Entry, name, p, I.Date, I.State, 0, 0, 0, 0, I.Altitude, I.Class,
                            I.Tag);
        else
            DB.AddRiver(name, p, I.Date, I.State, 0, 0, 0, 0, I.Altitude, I.Class, I.Tag);
        break;
    case gitRoad:
        if (Entry > 0)
            DB.ReplaceRoad(Entry, name, p, I.Date, I.State, 0, 0, 0, 0, I.Altitude, I.Class, I.Tag);
        else
            DB.AddRoad(name, p, I.Date, I.State, 0, 0, 0, 0, I.Altitude, I.Class, I.Tag);
        break;
    default:
        if (Entry > 0)
            DB.ReplaceRoute(Entry, name, p, I.Date, I.State, 0, 0, 0, 0, I.Altitude, I.Class,
                            I.Tag);
        else
            DB.AddRoute(name, p, I.Date, I.State, 0, 0, 0, 0, I.Altitude, I.Class, I.Tag);
        break;
    }
}

// Prints what the features lose and how they were cut on standard error:
// a line for each kind, and with Verbose a line for each feature. Returns
// whether anything is lost.
bool ReportChanges(const std::string& File, const std::vector<FeatureReport>& Reports,
                   bool Verbose) {
    const std::string prefix = "cartaris db import: " + File + ": ";
    std::array<int64_t, lsCount> total{};
    double moved = 0;
    std::vector<std::string> props;
    int64_t cutLines = 0, cutParts = 0;
    for (std::size_t f = 0; f < Reports.size(); ++f) {
        const FeatureReport& r = Reports[f];
        for (std::size_t l = 0; l < lsCount; ++l) {
            total[l] += r.Count[l];
            if (Verbose && r.Count[l] > 0)
                std::cerr << prefix << "feature " << f + 1 << ": "
                          << LossDetail(static_cast<Loss>(l), r) << '\n';
        }
        moved = std::max(moved, r.Moved);
        for (const std::string& p : r.Properties)
            if (std::find(props.begin(), props.end(), p) == props.end())
                props.push_back(p);
        cutLines += r.CutLines;
        cutParts += r.CutParts;
        if (Verbose && r.CutLines > 0)
            std::cerr << prefix << "feature " << f + 1 << ": "
                      << Count(r.CutLines, "line or ring", "lines or rings")
                      << " cut at the 180th meridian into " << Count(r.CutParts, "item", "items")
                      << '\n';
    }
    for (std::size_t l = 0; l < lsCount; ++l)
        if (total[l] > 0)
            std::cerr << prefix << LossLine(static_cast<Loss>(l), total[l], moved, props) << '\n';
    if (cutLines > 0)
        std::cerr << prefix << Count(cutLines, "line or ring", "lines or rings")
                  << " crossing the 180th meridian cut there into "
                  << Count(cutParts, "item", "items") << '\n';
    return std::any_of(total.begin(), total.end(), [](int64_t n) { return n > 0; });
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
    std::vector<FeatureReport> reports;
    std::map<int32_t, std::size_t> idFeature;
    const TDateTime now = Now();
    auto feature = [&](const nlohmann::json& F) {
        const std::size_t n = reports.size() + 1;
        const std::size_t first = items.size();
        reports.emplace_back();
        try {
            ReadFeature(F, defaultKind, now, O.Update, items, reports.back());
        } catch (const DbError& e) {
            throw DbError(O.File + ": feature " + std::to_string(n) + ": " + e.what());
        } catch (const nlohmann::json::exception& e) {
            throw DbError(O.File + ": feature " + std::to_string(n) + ": " + JsonMessage(e));
        }
        for (std::size_t i = first; i < items.size(); ++i)
            items[i].Feature = n;
        if (O.Update && first < items.size() && items[first].Id > 0) {
            const auto [at, fresh] = idFeature.emplace(items[first].Id, n);
            if (!fresh)
                throw DbError(O.File + ": feature " + std::to_string(n) + ": id " +
                              std::to_string(items[first].Id) + " also carried by feature " +
                              std::to_string(at->second));
        }
    };
    const std::string type = TypeOf(doc);
    if (type == "FeatureCollection" && doc.contains("features") && doc["features"].is_array()) {
        for (const auto& f : doc["features"])
            feature(f);
    } else if (type == "Feature") {
        feature(doc);
    } else {
        throw DbError(O.File + ": not a GeoJSON FeatureCollection or Feature");
    }
    if (ReportChanges(O.File, reports, O.Verbose) && O.Strict)
        throw DbError(O.File + ": nothing imported: --strict refuses what would be lost (above)");

    const auto db = OpenOrCreate(O.Db);
    // The entry each feature's first item replaces (--update); the rest are
    // added. Checked whole before the first write.
    std::vector<int32_t> target(items.size(), 0);
    int64_t known = 0, unknown = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].Id == 0 || (i > 0 && items[i - 1].Feature == items[i].Feature))
            continue;
        const int32_t e = db->SearchForItemID(items[i].Id);
        (e > 0 ? known : unknown) += 1;
        if (!O.Update || e == 0)
            continue;
        const TgdbItem kind = db->Data(e).ItemKind;
        if (kind != gitTown && !IsPolygonKind(kind))
            throw DbError(O.File + ": feature " + std::to_string(items[i].Feature) + ": id " +
                          std::to_string(items[i].Id) + " names a " + KindName(kind) +
                          ", which import does not replace");
        target[i] = e;
    }
    const std::string prefix = "cartaris db import: " + O.File + ": ";
    if (O.Update && unknown > 0)
        std::cerr << prefix
                  << Count(unknown, "feature names an identifier", "features name identifiers")
                  << " the database does not hold; added as new items\n";
    if (!O.Update && known > 0)
        std::cerr << prefix
                  << Count(known, "feature carries the identifier of an item",
                           "features carry the identifiers of items")
                  << " the database holds; added as copies (--update replaces them)\n";

    const int32_t before = db->NumEntries();
    int64_t updated = 0;
    // Indexes are put in order once at the end instead of after every item.
    db->SetLazyWrite(true);
    ProgressBar bar(WantProgress(O, static_cast<int64_t>(items.size())));
    for (std::size_t i = 0; i < items.size(); ++i) {
        StoreItem(*db, target[i], items[i]);
        updated += target[i] > 0;
        bar.Show(static_cast<int64_t>(i + 1), static_cast<int64_t>(items.size()));
    }
    db->SetLazyWrite(false);
    bar.Done();
    if (!O.Description.empty())
        db->SetDescription(O.Description);
    if (O.Quiet)
        return 0;
    const int64_t added = db->NumEntries() - before;
    if (updated > 0)
        std::cout << "updated " << Count(updated, "item", "items") << (added > 0 ? "; " : "\n");
    if (added == 1)
        std::cout << "imported 1 item as entry " << before + 1 << '\n';
    else if (added > 0)
        std::cout << "imported " << added << " items as entries " << before + 1 << " to "
                  << db->NumEntries() << '\n';
    else if (updated == 0)
        std::cout << "imported no items\n";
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
                // GeoJSON's outer rings run counter-clockwise; from the same
                // first point, so that a ring read back keeps it.
                if (ring && RingArea(p) < 0)
                    std::reverse(p.begin() + 1, p.end());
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
