// `cartaris db`: the geographic database from the command line. Every
// subcommand takes the database's base path first (data/database/world names
// world.nrvgds, world.nrvgdd and world.nrvgi0..4 in data/database; an
// extension given with it is ignored, as the component does).
#include "commands.h"

#include "cli_input.h"

#include "Nrv_filesys.h"
#include "Nrv_geodb.h"
#include "Plt_files.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unistd.h>

namespace cartaris::cli {

namespace {

// A failure of a db command; main's caller prints it as one line.
struct DbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct DbOptions {
    std::string Db;
    // filters of list, bbox and export
    std::string Kind;
    int Class = 0;
    std::string Name;
    // bbox
    std::vector<std::string> Box;
    bool Within = false;
    // show, get-blob, delete
    int64_t Entry = 0;
    bool ById = false;
    bool Points = false;
    // import, export, put-blob, get-blob
    std::string File;
    std::string Path;
    std::string DefaultKind;
    std::string Description;
    bool Quiet = false;
    bool Progress = false;
    // put-blob
    std::string BlobName, Caption, Keywords, Descriptor, Comment;
    std::vector<std::string> BlobBox;
    int Tag = 0;
    // check
    bool Repair = false;
};

// ---------------------------------------------------------------------------
// Text helpers

// The shortest text that reads back as the same single-precision value.
std::string Num(float V) {
    if (!std::isfinite(V))
        return std::isnan(V) ? "NaN" : V > 0 ? "Infinity" : "-Infinity";
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, V);
    return std::string(buf, r.ptr);
}

std::string Lower(std::string S) {
    for (char& c : S)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return S;
}

// A kind by its name ("town", any case) or number 0..8.
std::optional<TgdbItem> ParseKind(const std::string& Text) {
    for (std::size_t i = 0; i < GDB_ITEMNAMES.size(); ++i)
        if (Lower(Text) == Lower(std::string(GDB_ITEMNAMES[i])) || Text == std::to_string(i))
            return static_cast<TgdbItem>(i);
    return std::nullopt;
}

std::string KindName(TgdbItem Kind) {
    return Kind < GDB_ITEMNAMES.size() ? std::string(GDB_ITEMNAMES[Kind])
                                       : "Kind" + std::to_string(Kind);
}

bool IsPolygonKind(TgdbItem K) {
    return K == gitBorder || K == gitCity || K == gitLake || K == gitRiver || K == gitRoad ||
           K == gitRoute;
}

// TDateTime (days since 1899-12-30, time as the fraction) to and from
// "YYYY-MM-DDTHH:MM:SS". Civil-date arithmetic after H. Hinnant.
constexpr int64_t kEpochShift = 25569; // days from 1899-12-30 to 1970-01-01

std::string DateText(TDateTime D) {
    if (!std::isfinite(D) || D < -657434 || D > 2958465) // years 100 to 9999
        return Num(static_cast<float>(D));
    const int64_t secs = Rnd64(D * 86400.0);
    int64_t days = secs / 86400, sod = secs % 86400;
    if (sod < 0) {
        sod += 86400;
        --days;
    }
    const int64_t z = days - kEpochShift + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld",
                  static_cast<long long>(y), static_cast<long long>(m), static_cast<long long>(d),
                  static_cast<long long>(sod / 3600), static_cast<long long>(sod / 60 % 60),
                  static_cast<long long>(sod % 60));
    return buf;
}

std::optional<TDateTime> ParseDate(const std::string& Text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, n = 0;
    const char* t = Text.c_str();
    if (std::sscanf(t, "%4d-%2d-%2d%n", &y, &mo, &d, &n) != 3 || n != 10)
        return std::nullopt;
    if (Text.size() > 10) {
        int k = 0;
        if ((Text[10] != 'T' && Text[10] != ' ') ||
            std::sscanf(t + 11, "%2d:%2d:%2d%n", &h, &mi, &s, &k) != 3 || k != 8 ||
            Text.size() != 19)
            return std::nullopt;
    }
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
    if (y < 100 || mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] ||
        (mo == 2 && d == 29 && !leap) || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return std::nullopt;
    const int64_t yy = y - (mo <= 2);
    const int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
    const int64_t yoe = yy - era * 400;
    const int64_t doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t days = era * 146097 + doe - 719468 + kEpochShift;
    return static_cast<double>(days) + (h * 3600 + mi * 60 + s) / 86400.0;
}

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

// A progress bar on standard error: "[#######.............]  35%".
class ProgressBar {
public:
    explicit ProgressBar(bool On) : FOn(On) {}
    ~ProgressBar() { Done(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    void Show(int64_t Done, int64_t Total) {
        if (FOn && Total > 0)
            Percent(static_cast<int>(Done * 100 / Total));
    }
    void Percent(int P) {
        P = std::clamp(P, 0, 100);
        if (!FOn || P == FLast)
            return;
        FLast = P;
        const int filled = P / 5;
        std::fprintf(stderr, "\r[%.*s%.*s] %3d%%", filled, "####################", 20 - filled,
                     "....................", P);
        std::fflush(stderr);
    }
    void Done() {
        if (FOn && FLast >= 0)
            std::fputc('\n', stderr);
        FLast = -1;
    }

private:
    bool FOn;
    int FLast = -1;
};

// Shown on a terminal for long jobs unless --quiet, and always with --progress.
bool WantProgress(const DbOptions& O, int64_t Work) {
    return O.Progress || (!O.Quiet && Work >= 2000 && isatty(STDERR_FILENO) == 1);
}

// ---------------------------------------------------------------------------
// Opening

std::string BaseOf(const std::string& Path) {
    return StripExtension(Path);
}

// The component opens (and so creates) whatever it is given; commands that
// read must not leave an empty database behind a mistyped path.
std::unique_ptr<TGeoDB> OpenExisting(const std::string& Path) {
    const std::string base = BaseOf(Path);
    for (const char* ext : {".nrvgds", ".nrvgdd"})
        if (!FileExists(base + ext))
            throw DbError("no database at '" + Path + "' (" + base + ext + " not found)");
    auto db = std::make_unique<TGeoDB>(nullptr);
    db->SetName("DB");
    db->SetDBName(base);
    return db;
}

std::unique_ptr<TGeoDB> OpenOrCreate(const std::string& Path) {
    auto db = std::make_unique<TGeoDB>(nullptr);
    db->SetName("DB");
    db->SetDBName(BaseOf(Path));
    return db;
}

// The entry number a command names: an entry number, or with --id an item
// identifier.
int32_t ResolveEntry(const TGeoDB& DB, const DbOptions& O) {
    if (O.ById) {
        const int32_t e = O.Entry > 0 && O.Entry <= std::numeric_limits<int32_t>::max()
                              ? DB.SearchForItemID(static_cast<int32_t>(O.Entry))
                              : 0;
        if (e == 0)
            throw DbError("no item with identifier " + std::to_string(O.Entry));
        return e;
    }
    if (O.Entry < 1 || O.Entry > DB.NumEntries())
        throw DbError("no entry " + std::to_string(O.Entry) + " (the database has " +
                      std::to_string(DB.NumEntries()) + " entries)");
    return static_cast<int32_t>(O.Entry);
}

// ---------------------------------------------------------------------------
// Filters and listing

struct Filter {
    std::optional<TgdbItem> Kind;
    uint8_t Class = 0; // 0: any
    std::string Name;  // "": any
};

Filter MakeFilter(const DbOptions& O) {
    Filter f;
    if (!O.Kind.empty()) {
        f.Kind = ParseKind(O.Kind);
        if (!f.Kind)
            throw DbError("unknown kind '" + O.Kind +
                          "' (Border, Town, City, Lake, River, Road, Route, BLOB, Undefined)");
    }
    f.Class = static_cast<uint8_t>(O.Class);
    f.Name = O.Name;
    return f;
}

bool KindAndClassMatch(const Filter& F, const TgdbData& D) {
    return (!F.Kind || D.ItemKind == *F.Kind) && (F.Class == 0 || D.ClassFlag == F.Class);
}

// Entry numbers that pass the filter, in entry order. Names are matched by
// the component's own search (any case, a trailing '*' for any rest).
std::vector<int32_t> Select(const TGeoDB& DB, const Filter& F) {
    std::vector<int32_t> out;
    if (F.Name.empty()) {
        for (int32_t e = 1; e <= DB.NumEntries(); ++e)
            if (KindAndClassMatch(F, DB.Data(e)))
                out.push_back(e);
        return out;
    }
    const TgdbName pattern(F.Name);
    const TgdbItem kind = F.Kind ? *F.Kind : gitUndefined;
    for (int32_t e = DB.SearchData(pattern, kind, 1, F.Class); e > 0;
         e = e < DB.NumEntries() ? DB.SearchData(pattern, kind, e + 1, F.Class) : 0)
        if (KindAndClassMatch(F, DB.Data(e)))
            out.push_back(e);
    return out;
}

// One line per item: entry, identifier, kind, class, name, then the box
// (south, north, west, east) or, for a town, its latitude and longitude.
void PrintLine(const TGeoDB& DB, int32_t E) {
    const TgdbData d = DB.Data(E);
    std::cout << E << '\t' << d.ItemId << '\t' << KindName(d.ItemKind) << '\t' << int(d.ClassFlag)
              << '\t' << d.Name.str() << '\t';
    if (d.ItemKind == gitTown)
        std::cout << Num(d.LatLow) << '\t' << Num(d.LongLow) << '\n';
    else
        std::cout << Num(d.LatLow) << '\t' << Num(d.LatHigh) << '\t' << Num(d.LongLow) << '\t'
                  << Num(d.LongHigh) << '\n';
}

// ---------------------------------------------------------------------------
// info, list, show, bbox

int RunInfo(const DbOptions& O) {
    const auto db = OpenExisting(O.Db);
    std::map<int, int64_t> counts;
    // Byte ranges of the blocks in use, to tell what a collection would free.
    std::vector<std::pair<int64_t, int64_t>> blocks;
    for (int32_t e = 1; e <= db->NumEntries(); ++e) {
        const TgdbData d = db->Data(e);
        ++counts[d.ItemKind];
        int64_t len = -1;
        if (IsPolygonKind(d.ItemKind) && d.NumPoints > 0)
            len = 8 * int64_t{d.NumPoints};
        else if (d.ItemKind == gitBLOB && d.Size >= 0)
            len = 1024 + int64_t{d.Size};
        if (len > 0 && d.BlobOffset >= 260)
            blocks.emplace_back(d.BlobOffset, d.BlobOffset + len);
    }
    std::sort(blocks.begin(), blocks.end());
    int64_t used = 0, end = 0;
    for (const auto& [from, to] : blocks) {
        used += std::max<int64_t>(0, to - std::max(from, end));
        end = std::max(end, to);
    }
    TSearchRec rec;
    const int64_t dataSize = FindFile(db->DBName() + ".nrvgdd", rec) ? rec.Size : 0;
    const TgdbSystemData h = ReadSystemInformation(db->DBName());
    std::cout << "database      " << db->DBName() << '\n'
              << "description   " << db->Description() << '\n'
              << "revision      " << db->Revision() << '\n'
              << "version       " << db->DBVersion() << '\n'
              << "highest id    " << h.HighestID << '\n'
              << "entries       " << db->NumEntries() << '\n';
    for (const auto& [kind, n] : counts) {
        const std::string name = KindName(static_cast<TgdbItem>(kind));
        std::cout << "  " << name << std::string(name.size() < 12 ? 12 - name.size() : 1, ' ') << n
                  << '\n';
    }
    std::cout << "data file     " << dataSize << " bytes, " << used << " in use, "
              << std::max<int64_t>(0, dataSize - 260 - used) << " unreferenced\n";
    return 0;
}

int RunList(const DbOptions& O) {
    const auto db = OpenExisting(O.Db);
    for (const int32_t e : Select(*db, MakeFilter(O)))
        PrintLine(*db, e);
    return 0;
}

std::string Angle(double V, bool Latitude) {
    return Latitude ? GeoLatitude(V, dfDegMinSec, 1) : GeoLongitude(V, dfDegMinSec, 1);
}

int RunShow(const DbOptions& O) {
    const auto db = OpenExisting(O.Db);
    const int32_t e = ResolveEntry(*db, O);
    const TgdbData d = db->Data(e);
    auto row = [](const char* k, const std::string& v) {
        std::cout << k << std::string(12 - std::strlen(k), ' ') << v << '\n';
    };
    row("entry", std::to_string(e));
    row("id", std::to_string(d.ItemId));
    row("kind", KindName(d.ItemKind));
    row("name", d.Name.str());
    row("class", std::to_string(d.ClassFlag));
    row("tag", std::to_string(d.Tag));
    row("state", std::to_string(d.StateFlag));
    row("altitude", Num(d.Altitude));
    row("date", DateText(d.Date));
    if (d.ItemKind == gitTown) {
        row("location", Num(d.LatLow) + " " + Num(d.LongLow) + "  (" + Angle(d.LatLow, true) +
                            ", " + Angle(d.LongLow, false) + ")");
    } else {
        row("south", Num(d.LatLow) + "  (" + Angle(d.LatLow, true) + ")");
        row("north", Num(d.LatHigh) + "  (" + Angle(d.LatHigh, true) + ")");
        row("west", Num(d.LongLow) + "  (" + Angle(d.LongLow, false) + ")");
        row("east", Num(d.LongHigh) + "  (" + Angle(d.LongHigh, false) + ")");
    }
    if (IsPolygonKind(d.ItemKind)) {
        row("points", std::to_string(d.NumPoints) + (d.Closed ? ", closed" : ", open"));
        row("block", "at byte " + std::to_string(d.BlobOffset));
        if (O.Points) {
            TgdbPolygon p;
            if (!db->RetrievePolygon(e, p))
                throw DbError("the data file does not hold the points of entry " +
                              std::to_string(e));
            for (const TSCoords& c : p)
                std::cout << Num(c.Latit) << ' ' << Num(c.Longit) << '\n';
        }
    } else if (d.ItemKind == gitBLOB) {
        row("size", std::to_string(d.Size) + " bytes");
        row("block", "at byte " + std::to_string(d.BlobOffset));
        TMetaInfo m;
        if (db->GetMetaInfo(e, m)) {
            row("keywords", m.Keywords.str());
            row("caption", m.Caption.str());
            row("file path", m.FilePath.str());
            row("descriptor", m.Descriptor.str());
            row("comment", m.Comment.str());
        } else {
            row("meta", "(the data file does not hold the block)");
        }
    }
    return 0;
}

double AngleArg(const std::string& Text, AngleKind Kind, const char* What) {
    const auto v = ParseAngle(Text, Kind);
    if (!v)
        throw DbError(std::string("cannot read ") + What + " '" + Text + "'");
    const double limit = Kind == AngleKind::Latitude ? 90 : 180;
    if (std::fabs(*v) > limit)
        throw DbError(std::string(What) + " out of range: " + Text);
    return *v;
}

int RunBBox(const DbOptions& O) {
    const double latLo = AngleArg(O.Box[0], AngleKind::Latitude, "LATLO");
    const double latHi = AngleArg(O.Box[1], AngleKind::Latitude, "LATHI");
    const double lonLo = AngleArg(O.Box[2], AngleKind::Longitude, "LONGLO");
    const double lonHi = AngleArg(O.Box[3], AngleKind::Longitude, "LONGHI");
    if (latLo > latHi)
        throw DbError("LATLO " + O.Box[0] + " lies north of LATHI " + O.Box[1]);
    const Filter f = MakeFilter(O);
    const auto db = OpenExisting(O.Db);
    // The component's box search; LONGLO east of LONGHI crosses the 180th
    // meridian there too.
    std::vector<int32_t> found;
    db->FindInBox(latLo, latHi, lonLo, lonHi, found, O.Within);
    std::vector<int32_t> hits;
    for (const int32_t e : found)
        if (KindAndClassMatch(f, db->Data(e)))
            hits.push_back(e);
    std::sort(hits.begin(), hits.end());
    for (const int32_t e : hits)
        PrintLine(*db, e);
    return 0;
}

// ---------------------------------------------------------------------------
// import and export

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

// ---------------------------------------------------------------------------
// BLOBs, delete, gc

int RunPutBlob(const DbOptions& O) {
    // The component appends the meta block before it opens the file; a
    // missing file would leave those bytes behind.
    TSearchRec rec;
    if (!FindFile(O.File, rec) || rec.Directory)
        throw DbError("cannot open '" + O.File + "': no such file");
    std::ifstream probe(O.File, std::ios::binary);
    if (!probe)
        throw DbError("cannot open '" + O.File + "': " + std::strerror(errno));
    float box[4] = {0, 0, 0, 0};
    if (!O.BlobBox.empty()) {
        box[0] = static_cast<float>(AngleArg(O.BlobBox[0], AngleKind::Latitude, "LATLO"));
        box[1] = static_cast<float>(AngleArg(O.BlobBox[1], AngleKind::Latitude, "LATHI"));
        box[2] = static_cast<float>(AngleArg(O.BlobBox[2], AngleKind::Longitude, "LONGLO"));
        box[3] = static_cast<float>(AngleArg(O.BlobBox[3], AngleKind::Longitude, "LONGHI"));
    }
    TMetaInfo m;
    m.Keywords = O.Keywords;
    m.Caption = O.Caption;
    m.Descriptor = O.Descriptor;
    m.Comment = O.Comment;
    const auto db = OpenOrCreate(O.Db);
    const int32_t e =
        db->AddBLOB(O.File, O.BlobName.empty() ? O.File : O.BlobName, 0, 0, box[0], box[1], box[2],
                    box[3], 0, static_cast<uint8_t>(O.Class), O.Tag, m);
    const TgdbData d = db->Data(e);
    if (!O.Quiet)
        std::cout << "entry " << e << ", id " << d.ItemId << ": " << d.Name.str() << ", " << d.Size
                  << " bytes\n";
    return 0;
}

int RunGetBlob(const DbOptions& O) {
    const auto db = OpenExisting(O.Db);
    const int32_t e = ResolveEntry(*db, O);
    const TgdbData d = db->Data(e);
    if (d.ItemKind != gitBLOB)
        throw DbError("entry " + std::to_string(e) + " is a " + KindName(d.ItemKind) +
                      ", not a BLOB");
    TMetaInfo m;
    if (O.Path == "-") {
        TMemoryStream s;
        if (!db->RetrieveBLOB(e, m, s))
            throw DbError("the data file does not hold the bytes of entry " + std::to_string(e));
        std::cout.write(reinterpret_cast<const char*>(s.Memory()), s.Size());
        std::cout.flush();
        return std::cout ? 0 : 1;
    }
    // A folder gets the item's name; the component adds it after a '/'.
    std::string target = O.Path;
    if (!target.empty() && target.back() != '/' && DirectoryExists(target))
        target += '/';
    if (!db->RetrieveBLOB(e, target, m))
        throw DbError("the data file does not hold the bytes of entry " + std::to_string(e));
    if (target.empty() || target.back() == '/')
        target += ReduceStringToFN83CompliantChars(d.Name.str());
    if (!O.Quiet)
        std::cout << "wrote " << target << " (" << d.Size << " bytes)\n";
    return 0;
}

int RunDelete(const DbOptions& O) {
    const auto db = OpenExisting(O.Db);
    const int32_t e = ResolveEntry(*db, O);
    const TgdbData d = db->Data(e);
    const int32_t last = db->NumEntries();
    db->DeleteData(e);
    if (!O.Quiet) {
        std::cout << "deleted entry " << e << " (id " << d.ItemId << ", " << KindName(d.ItemKind)
                  << " " << d.Name.str() << ")";
        if (e != last)
            std::cout << "; entry " << last << " is now entry " << e;
        std::cout << '\n';
    }
    return 0;
}

int64_t FileSize(const std::string& Path) {
    TSearchRec rec;
    return FindFile(Path, rec) ? rec.Size : -1;
}

int RunGc(const DbOptions& O) {
    const auto db = OpenExisting(O.Db);
    const std::string data = db->DBName() + ".nrvgdd";
    const int64_t before = FileSize(data);
    ProgressBar bar(WantProgress(O, db->NumEntries()));
    db->OnPercentDone = [&bar](TObject*, int32_t P) { bar.Percent(P); };
    db->GarbageCollection();
    bar.Done();
    if (!O.Quiet)
        std::cout << "data file " << before << " -> " << FileSize(data) << " bytes\n";
    return 0;
}

// ---------------------------------------------------------------------------
// check: reads the files as they lie on the disk (opening them through the
// component would repair them first) and reports every broken invariant.

class Checker {
public:
    explicit Checker(const std::string& Base) : FBase(Base) {}

    // Returns the problems found, one line each.
    std::vector<std::string> Run() {
        FProblems.clear();
        const std::string gds = Read(".nrvgds"), gdd = Read(".nrvgdd");
        if (gdd.size() < 260)
            Problem(".nrvgdd",
                    "shorter than the 260-byte header (" + std::to_string(gdd.size()) + " bytes)");
        const int32_t highest = gdd.size() >= 4 ? I32(gdd, 0) : 0;
        if (gds.size() % 120 != 0)
            Problem(".nrvgds",
                    "ends in a partial record (" + std::to_string(gds.size() % 120) + " bytes)");
        const std::size_t n = gds.size() / 120;
        std::vector<std::string_view> recs;
        for (std::size_t r = 0; r < n; ++r)
            recs.emplace_back(gds.data() + r * 120, 120);

        std::map<int32_t, std::size_t> ids;
        for (std::size_t r = 0; r < n; ++r) {
            const std::string_view d = recs[r];
            const std::string what = "entry " + std::to_string(r + 1);
            const int32_t id = I32(d, 0);
            if (id <= 0)
                Problem(".nrvgds", what + ": identifier " + std::to_string(id) + " not positive");
            else if (id > highest)
                Problem(".nrvgds", what + ": identifier " + std::to_string(id) +
                                       " above the highest handed out (" + std::to_string(highest) +
                                       ")");
            if (const auto [it, fresh] = ids.emplace(id, r + 1); !fresh)
                Problem(".nrvgds", what + ": identifier " + std::to_string(id) +
                                       " also used by entry " + std::to_string(it->second));
            if (static_cast<uint8_t>(d[4]) > 59)
                Problem(".nrvgds", what + ": name length " +
                                       std::to_string(static_cast<uint8_t>(d[4])) + " above 59");
            CheckBlock(d, what, static_cast<int64_t>(gdd.size()));
        }
        CheckIndex(0, recs);
        for (int k = 1; k <= 4; ++k)
            CheckIndex(k, recs);
        return FProblems;
    }

private:
    std::string Read(const char* Ext) {
        std::ifstream f(FBase + Ext, std::ios::binary);
        if (!f) {
            Problem(Ext, "missing or unreadable");
            return {};
        }
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    static int32_t I32(std::string_view S, std::size_t At) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<uint8_t>(S[At + static_cast<std::size_t>(i)]);
        return static_cast<int32_t>(v);
    }
    static float F32(std::string_view S, std::size_t At) {
        const uint32_t v = static_cast<uint32_t>(I32(S, At));
        float f = 0;
        std::memcpy(&f, &v, 4);
        return f;
    }
    void Problem(const std::string& File, const std::string& Text) {
        FProblems.push_back(FBase + File + ": " + Text);
    }

    void CheckBlock(std::string_view D, const std::string& What, int64_t DataSize) {
        const auto kind = static_cast<TgdbItem>(D[108]);
        const int64_t offset = I32(D, 76), count = I32(D, 112);
        int64_t len = 0;
        if (IsPolygonKind(kind)) {
            if (count < 0) {
                Problem(".nrvgds", What + ": negative point count " + std::to_string(count));
                return;
            }
            len = 8 * count;
        } else if (kind == gitBLOB) {
            if (count < 0) {
                Problem(".nrvgds", What + ": negative BLOB size " + std::to_string(count));
                return;
            }
            len = 1024 + count;
        } else {
            return;
        }
        if (offset < 0 && len > 0)
            Problem(".nrvgds", What + ": has no block for its " + std::to_string(len) + " bytes");
        else if (offset < 260 || offset + len > DataSize)
            Problem(".nrvgds", What + ": its block (" + std::to_string(len) + " bytes at " +
                                   std::to_string(offset) + ") lies outside the data file (" +
                                   std::to_string(DataSize) + " bytes)");
    }

    // Invariants 1 and 2, and that each entry's key is its record's.
    void CheckIndex(int K, const std::vector<std::string_view>& Recs) {
        const std::string ext = ".nrvgi" + std::to_string(K);
        const std::string ix = Read(ext.c_str());
        if (ix.empty() && !FileExists(FBase + ext))
            return;
        if (ix.size() % 8 != 0)
            Problem(ext, "ends in a partial entry");
        const std::size_t n = ix.size() / 8;
        if (n != Recs.size()) {
            Problem(ext,
                    std::to_string(n) + " entries for " + std::to_string(Recs.size()) + " records");
            return;
        }
        static constexpr std::size_t kKeyAt[] = {0, 92, 96, 100, 104};
        std::vector<bool> seen(n, false);
        int reported = 0;
        auto bad = [&](const std::string& Text) {
            if (++reported <= 5)
                Problem(ext, Text);
        };
        for (std::size_t i = 0; i < n; ++i) {
            const std::string_view e(ix.data() + i * 8, 8);
            const int32_t rec = I32(e, 4);
            if (rec < 0 || static_cast<std::size_t>(rec) >= n) {
                bad("entry " + std::to_string(i + 1) + " points to record " + std::to_string(rec) +
                    ", outside 0.." + std::to_string(n - 1));
                continue;
            }
            if (seen[static_cast<std::size_t>(rec)])
                bad("record " + std::to_string(rec) + " listed twice");
            seen[static_cast<std::size_t>(rec)] = true;
            const std::string_view d = Recs[static_cast<std::size_t>(rec)];
            const bool keyOk = K == 0 ? I32(e, 0) == I32(d, 0)
                                      : std::memcmp(e.data(), d.data() + kKeyAt[K], 4) == 0;
            if (!keyOk)
                bad("entry " + std::to_string(i + 1) + " holds another key than record " +
                    std::to_string(rec));
            if (i > 0) {
                const std::string_view p(ix.data() + (i - 1) * 8, 8);
                // NaN keys sort above all numbers.
                const bool ordered = K == 0 ? I32(p, 0) <= I32(e, 0)
                                            : std::isnan(F32(e, 0)) || (!std::isnan(F32(p, 0)) &&
                                                                        F32(p, 0) <= F32(e, 0));
                if (!ordered)
                    bad("entries " + std::to_string(i) + " and " + std::to_string(i + 1) +
                        " out of order");
            }
        }
        if (reported > 5)
            Problem(ext, std::to_string(reported - 5) + " more faults");
    }

    std::string FBase;
    std::vector<std::string> FProblems;
};

// Whether the block of a polygon or BLOB record lies inside a data file of
// DataSize bytes (other kinds own none).
bool BlockHeld(const TgdbData& D, int64_t DataSize) {
    int64_t len = 0;
    if (IsPolygonKind(D.ItemKind))
        len = 8 * int64_t{D.NumPoints};
    else if (D.ItemKind == gitBLOB)
        len = 1024 + int64_t{D.Size};
    else
        return true;
    return len >= 0 && D.BlobOffset >= 260 && D.BlobOffset + len <= DataSize;
}

// Replaces entry E by the same item without points or bytes; false for a
// kind that owns no block.
bool EmptyItem(TGeoDB& DB, int32_t E, const TgdbData& D) {
    const TgdbPolygon none;
    switch (D.ItemKind) {
    case gitBorder:
        DB.ReplaceBorder(E, D.Name, none, D.Closed, D.Date, D.StateFlag, 0, 0, 0, 0, D.Altitude,
                         D.ClassFlag, D.Tag);
        return true;
    case gitCity:
        DB.ReplaceCity(E, D.Name, none, D.Closed, D.Date, D.StateFlag, 0, 0, 0, 0, D.Altitude,
                       D.ClassFlag, D.Tag);
        return true;
    case gitLake:
        DB.ReplaceLake(E, D.Name, none, D.Date, D.StateFlag, 0, 0, 0, 0, D.Altitude, D.ClassFlag,
                       D.Tag);
        return true;
    case gitRiver:
        DB.ReplaceRiver(E, D.Name, none, D.Date, D.StateFlag, 0, 0, 0, 0, D.Altitude, D.ClassFlag,
                        D.Tag);
        return true;
    case gitRoad:
        DB.ReplaceRoad(E, D.Name, none, D.Date, D.StateFlag, 0, 0, 0, 0, D.Altitude, D.ClassFlag,
                       D.Tag);
        return true;
    case gitRoute:
        DB.ReplaceRoute(E, D.Name, none, D.Date, D.StateFlag, 0, 0, 0, 0, D.Altitude, D.ClassFlag,
                        D.Tag);
        return true;
    case gitBLOB: {
        TMetaInfo m;
        DB.ReplaceBLOB(E, D.Name, D.Date, D.StateFlag, D.LatLow, D.LatHigh, D.LongLow, D.LongHigh,
                       D.Altitude, D.ClassFlag, D.Tag, m, nullptr, 0);
        return true;
    }
    default:
        return false;
    }
}

int RunCheck(const DbOptions& O) {
    const std::string base = BaseOf(O.Db);
    if (!FileExists(base + ".nrvgds") && !FileExists(base + ".nrvgdd"))
        throw DbError("no database at '" + O.Db + "'");
    Checker checker(base);
    std::vector<std::string> problems = checker.Run();
    for (const auto& p : problems)
        std::cout << p << '\n';
    if (problems.empty()) {
        std::cout << "consistent: " << FileSize(base + ".nrvgds") / 120 << " entries\n";
        return 0;
    }
    if (!O.Repair) {
        std::cout << problems.size() << (problems.size() == 1 ? " problem" : " problems")
                  << " (cartaris db check --repair mends what can be mended)\n";
        return 1;
    }
    // Opening repairs what a dead writer leaves; the indexes are then built
    // anew from the records. An item whose block the data file lacks keeps
    // its identifier, name and attributes, with no points or bytes: what is
    // lost is lost, but the database is whole again.
    {
        TGeoDB db(nullptr);
        db.SetName("DB");
        db.SetDBName(base);
        db.RecalcIndexes();
        const int64_t dataSize = FileSize(base + ".nrvgdd");
        for (int32_t e = 1; e <= db.NumEntries(); ++e) {
            const TgdbData d = db.Data(e);
            if (!BlockHeld(d, dataSize) && EmptyItem(db, e, d))
                std::cout << "entry " << e << " (id " << d.ItemId << ", " << KindName(d.ItemKind)
                          << " " << d.Name.str() << "): its "
                          << (d.ItemKind == gitBLOB ? "bytes" : "points")
                          << " are lost; kept without them\n";
        }
    }
    problems = checker.Run();
    if (problems.empty()) {
        std::cout << "repaired: " << FileSize(base + ".nrvgds") / 120 << " entries\n";
        return 0;
    }
    for (const auto& p : problems)
        std::cout << "not repaired: " << p << '\n';
    return 1;
}

} // namespace

void AddDbCommands(CLI::App& App, int& ExitCode) {
    auto* db = App.add_subcommand(
        "db", "Geographic database: list, search, show, import and export items and BLOBs. "
              "Every subcommand takes the database's base path first, e.g. "
              "cartaris db info data/database/world");
    db->require_subcommand(1);
    auto o = std::make_shared<DbOptions>();

    const char* dbHelp = "Base path of the database: data/database/world for world.nrvgds, "
                         "world.nrvgdd and world.nrvgi0..4 (an extension is ignored)";
    auto run = [o, &ExitCode](const char* Name, int (*Run)(const DbOptions&)) {
        return [o, &ExitCode, Name, Run] {
            try {
                ExitCode = Run(*o);
            } catch (const std::exception& e) {
                std::cout.flush();
                std::string text = e.what();
                std::replace(text.begin(), text.end(), '\n', ' ');
                std::cerr << "cartaris db " << Name << ": " << text << '\n';
                ExitCode = 1;
            }
        };
    };
    auto sub = [&](const char* Name, const std::string& Help, int (*Run)(const DbOptions&)) {
        auto* s = db->add_subcommand(Name, Help);
        s->add_option("database", o->Db, dbHelp)->required();
        s->callback(run(Name, Run));
        return s;
    };
    auto filters = [&](CLI::App* S) {
        S->add_option("--kind,-k", o->Kind,
                      "Only this kind: Border, Town, City, Lake, River, Road, Route, BLOB");
        S->add_option("--class,-c", o->Class, "Only this class (1-255)")->check(CLI::Range(1, 255));
        S->add_option("--name,-n", o->Name,
                      "Only names equal to this, any case; a trailing * matches any rest");
    };
    auto entry = [&](CLI::App* S) {
        S->add_option("entry", o->Entry, "Entry number (1 to the number of entries)")->required();
        S->add_flag("--id", o->ById, "The number is an item identifier, not an entry number");
    };
    auto quiet = [&](CLI::App* S) {
        S->add_flag("--quiet,-q", o->Quiet, "No report, no progress bar");
    };

    sub("info", "Header, number of items per kind, and the space a collection would free", RunInfo);

    filters(sub("list",
                "List items: entry, id, kind, class, name, then south north west east "
                "(a town: latitude longitude), tab-separated",
                RunList));

    auto* show =
        sub("show", "All fields of one item (with --points its points, one per line)", RunShow);
    entry(show);
    show->add_flag("--points,-p", o->Points, "Also list the points: latitude longitude");

    auto* bbox = sub("bbox",
                     "Items whose bounding box meets the box LATLO LATHI LONGLO LONGHI "
                     "(LONGLO > LONGHI: the box crosses the 180th meridian); as list prints",
                     RunBBox);
    bbox->add_option("box", o->Box, "LATLO LATHI LONGLO LONGHI, degrees (48.1, 48.1N, 48°06'N)")
        ->required()
        ->expected(4);
    bbox->add_flag("--within", o->Within, "Only items wholly inside the box");
    filters(bbox);

    auto* imp = sub("import",
                    "Add the features of a GeoJSON file (created when missing). Properties "
                    "read: name, kind, class, tag, state, altitude, date (YYYY-MM-DD[THH:MM:SS]), "
                    "closed. Without kind: points are towns, lines routes, polygons borders. "
                    "One item per point, line or ring",
                    RunImport);
    imp->add_option("file", o->File, "GeoJSON file, - for standard input")->required();
    imp->add_option("--kind,-k", o->DefaultKind, "Kind of the features without a kind property");
    imp->add_option("--description", o->Description, "Set the database's description");
    imp->add_flag("--progress", o->Progress, "Show the progress bar even when not on a terminal");
    quiet(imp);

    auto* exp = sub("export",
                    "Write the items as GeoJSON (towns as points, closed polygons as polygons, "
                    "others as lines); BLOBs are left out",
                    RunExport);
    exp->add_option("file", o->File, "Output file; standard output without it or with -");
    filters(exp);
    quiet(exp);

    auto* put = sub("put-blob", "Store a file as a BLOB item; prints its entry and id", RunPutBlob);
    put->add_option("file", o->File, "The file to store")->required();
    put->add_option("--name", o->BlobName, "Name in the database (default: the file's name)");
    put->add_option("--caption", o->Caption, "Caption (up to 127 characters)");
    put->add_option("--keywords", o->Keywords, "Keywords (up to 255 characters)");
    put->add_option("--descriptor", o->Descriptor, "Descriptor (up to 255 characters)");
    put->add_option("--comment", o->Comment, "Comment (up to 255 characters)");
    put->add_option("--box", o->BlobBox, "Area it covers: LATLO LATHI LONGLO LONGHI")->expected(4);
    put->add_option("--class,-c", o->Class, "Class (0-255)")->check(CLI::Range(0, 255));
    put->add_option("--tag", o->Tag, "User tag");
    quiet(put);

    auto* get = sub("get-blob",
                    "Write the bytes of a BLOB item to PATH (a folder: the item's name in it; "
                    "none: the item's name in the current folder; -: standard output)",
                    RunGetBlob);
    entry(get);
    get->add_option("path", o->Path, "Target file or folder, - for standard output");
    quiet(get);

    auto* del = sub("delete", "Delete one item; the last entry takes its number", RunDelete);
    entry(del);
    quiet(del);

    sub("check",
        "Verify the files without changing them: record and index counts, index order "
        "and keys, unique identifiers, blocks inside the data file; exit 1 on a fault",
        RunCheck)
        ->add_flag("--repair", o->Repair,
                   "Mend what can be mended: partial records, identifiers, indexes, blocks the "
                   "data file lacks");

    auto* gc = sub("gc", "Rewrite the data file without the blocks no item refers to", RunGc);
    gc->add_flag("--progress", o->Progress, "Show the progress bar even when not on a terminal");
    quiet(gc);
}

} // namespace cartaris::cli
