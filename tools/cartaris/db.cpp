// `cartaris db`: the geographic database from the command line. Every
// subcommand takes the database's base path first (data/database/world names
// world.nrvgds, world.nrvgdd and world.nrvgi0..4 in data/database; an
// extension given with it is ignored, as the component does). This file
// holds the command table, the helpers the commands share (db_common.h) and
// the commands on items; import and export are in db_geojson.cpp, the BLOB
// commands in db_blob.cpp.
#include "commands.h"

#include "db_common.h"

#include "Nrv_filesys.h"
#include "Plt_files.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <map>
#include <unistd.h>

namespace cartaris::cli {

namespace gdb {

namespace {

std::string Lower(std::string S) {
    // Each char goes through unsigned char because std::tolower is undefined for negative values
    // other than EOF.
    for (char& c : S)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return S;
}

// Days from 1899-12-30 (day 0 of TDateTime) to 1970-01-01.
constexpr int64_t EpochShift = 25569;

} // namespace

// ---------------------------------------------------------------------------
// Text

std::string Num(float V) {
    // Non-finite values get the words NaN, Infinity and -Infinity, because to_chars would write
    // "nan" or "inf" instead.
    if (!std::isfinite(V))
        return std::isnan(V) ? "NaN" : V > 0 ? "Infinity" : "-Infinity";
    char buf[32];
    // to_chars without a format gives the shortest text that reads back as the same float. For
    // example, 48.1372f prints as 48.1372 and not as its longer double expansion.
    const auto r = std::to_chars(buf, buf + sizeof buf, V);
    return std::string(buf, r.ptr);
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

std::string ShownName(const TgdbName& Name) {
    return EscapeControls(Name.str());
}

// Accepts a kind's name in any ASCII case ("town", "TOWN"), or its index written exactly as
// to_string writes it ("3", but not "03" or " 3"). The index found is cast straight to TgdbItem.
std::optional<TgdbItem> ParseKind(const std::string& Text) {
    for (std::size_t i = 0; i < GDB_ITEMNAMES.size(); ++i)
        if (Lower(Text) == Lower(std::string(GDB_ITEMNAMES[i])) || Text == std::to_string(i))
            return static_cast<TgdbItem>(i);
    return std::nullopt;
}

std::string KindName(TgdbItem Kind) {
    // A value past the end of GDB_ITEMNAMES gets a made-up name instead of an out-of-range read;
    // 12 gives "Kind12".
    return Kind < GDB_ITEMNAMES.size() ? std::string(GDB_ITEMNAMES[Kind])
                                       : "Kind" + std::to_string(Kind);
}

// Civil-date arithmetic after H. Hinnant.
std::string DateText(TDateTime D) {
    // Outside that span, or when non-finite, the raw day count is printed as a float instead of a
    // date.
    if (!std::isfinite(D) || D < -657434 || D > 2958465) // years 100 to 9999
        return Num(static_cast<float>(D));
    // The value is rounded to whole seconds before splitting, so a time just short of midnight
    // rolls into the next day instead of being cut to 23:59:59.
    const int64_t secs = Rnd64(D * 86400.0);
    int64_t days = secs / 86400, sod = secs % 86400;
    // C++ division truncates toward zero, so a negative remainder is moved into the previous day.
    // For example, -0.25 gives secs -21600, then days -1 and sod 64800, which prints
    // 1899-12-29T18:00:00.
    if (sod < 0) {
        sod += 86400;
        --days;
    }
    // The day count is shifted so that day 0 is 0000-03-01: TDateTime days become Unix days, plus
    // 719468. Trace for D 25569: z 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, d 1, m 1, y
    // 1970, giving 1970-01-01T00:00:00.
    const int64_t z = days - EpochShift + 719468;
    // This is floor division into 400-year eras of 146097 days, so negative z still lands in the
    // era below.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months are counted from March (March 0 to February 11), so a leap day falls at the very end
    // of the counting year.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the next civil year, because the counting year starts in
    // March.
    const int64_t y = yoe + era * 400 + (m <= 2);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld",
                  static_cast<long long>(y), static_cast<long long>(m), static_cast<long long>(d),
                  static_cast<long long>(sod / 3600), static_cast<long long>(sod / 60 % 60),
                  static_cast<long long>(sod % 60));
    return buf;
}

// Accepts exactly "YYYY-MM-DD" (10 characters), or that followed by 'T' or a space and "HH:MM:SS"
// (19 characters in all); anything longer or shorter is refused. The time defaults to midnight.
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
    // February allows 29 here; a 29th in a non-leap year is refused separately below.
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
    // Years below 100 are refused, the same lower limit DateText prints as a date; %4d already
    // stops above 9999. Seconds stop at 59.
    if (y < 100 || mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] ||
        (mo == 2 && d == 29 && !leap) || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return std::nullopt;
    // This is the inverse of DateText's arithmetic: January and February count toward the previous
    // March-based year.
    const int64_t yy = y - (mo <= 2);
    const int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
    const int64_t yoe = yy - era * 400;
    // This is the day of the March-based year: March 1 gives 0, and January 1 gives (153*10+2)/5 =
    // 306.
    const int64_t doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The result is shifted back from the 0000-03-01 base to Unix days, then to TDateTime's day 0.
    // The time is added as a fraction of a day: 1970-01-01 12:00:00 gives 25569.5.
    const int64_t days = era * 146097 + doe - 719468 + EpochShift;
    return static_cast<double>(days) + (h * 3600 + mi * 60 + s) / 86400.0;
}

// Reads a latitude or longitude argument. A hemisphere letter of the other kind counts as
// unreadable. The range test is inclusive (±90 or ±180), and unlike LatLong a longitude is
// checked, not reduced, so 190 is refused.
double AngleArg(const std::string& Text, AngleKind Kind, const char* What) {
    const auto v = ParseAngle(Text, Kind);
    if (!v)
        throw DbError(std::string("cannot read ") + What + " '" + Text + "'");
    const double limit = Kind == AngleKind::Latitude ? 90 : 180;
    if (std::fabs(*v) > limit)
        throw DbError(std::string(What) + " out of range: " + Text);
    return *v;
}

bool WantProgress(const DbOptions& O, int64_t Work) {
    // --progress always shows the bar. Otherwise the bar is shown only when not quiet, with at
    // least 2000 units of work, and when standard error is a terminal.
    return O.Progress || (!O.Quiet && Work >= 2000 && isatty(STDERR_FILENO) == 1);
}

// ---------------------------------------------------------------------------
// Opening

std::string BaseOf(const std::string& Path) {
    return StripExtension(Path);
}

namespace {

// Only the summary and data files are required to exist; the index files are left to opening.
void RequireFiles(const std::string& Path) {
    const std::string base = BaseOf(Path);
    for (const char* ext : {".nrvgds", ".nrvgdd"})
        if (!FileExists(base + ext))
            throw DbError("no database at '" + Path + "' (" + base + ext + " not found)");
}

} // namespace

// The read-only flag is set before SetDBName, the call that opens the files, so opening already
// happens in the requested mode.
std::unique_ptr<TGeoDB> OpenExisting(const std::string& Path, Access Mode) {
    RequireFiles(Path);
    auto db = std::make_unique<TGeoDB>(nullptr);
    db->SetName("DB");
    db->SetReadOnly(Mode == Access::Read);
    db->SetDBName(Path);
    return db;
}

// Skips RequireFiles, so a base with no files on disk goes straight to SetDBName; import's help
// says the database is created when missing.
std::unique_ptr<TGeoDB> OpenOrCreate(const std::string& Path) {
    auto db = std::make_unique<TGeoDB>(nullptr);
    db->SetName("DB");
    db->SetDBName(Path);
    return db;
}

// With --id the number is looked up as an item identifier, and a result of 0 means none. Values
// outside 1..INT32_MAX are reported as missing without narrowing them. Otherwise the number must
// lie in 1..NumEntries: with 5 entries, 6 gives "no entry 6 (the database has 5 entries)".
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
// Filters

Filter MakeFilter(const DbOptions& O) {
    // An empty kind, a negative class or an empty name each leave that criterion unset.
    Filter f;
    if (!O.Kind.empty()) {
        f.Kind = ParseKind(O.Kind);
        if (!f.Kind)
            throw DbError("unknown kind '" + O.Kind +
                          "' (Border, Town, City, Lake, River, Road, Route, BLOB, Undefined)");
    }
    if (O.ClassFilter >= 0)
        f.Class = static_cast<uint8_t>(O.ClassFilter);
    if (!O.Name.empty()) {
        // Stored names are matched as Windows-1252 bytes. A pattern whose characters do not
        // survive the round trip back to UTF-8 cannot equal any stored name, so Select then
        // returns nothing, rather than matching the substituted bytes.
        f.Name = Utf8ToWin1252(O.Name);
        f.NameUnmatchable = Win1252ToUtf8(*f.Name) != O.Name;
    }
    return f;
}

// Walks entries 1..NumEntries in order, so the result is ascending, which RunBBox's binary search
// relies on. An unset criterion passes every item.
std::vector<int32_t> Select(const TGeoDB& DB, const Filter& F) {
    std::vector<int32_t> out;
    if (F.NameUnmatchable)
        return out;
    for (int32_t e = 1; e <= DB.NumEntries(); ++e) {
        const TgdbData d = DB.Data(e);
        if ((!F.Kind || d.ItemKind == *F.Kind) && (!F.Class || d.ClassFlag == *F.Class) &&
            (!F.Name || GdbNameMatches(*F.Name, d.Name.bytes())))
            out.push_back(e);
    }
    return out;
}

namespace {

// The items list and bbox print: a header line and one line per item
// (entry, identifier, kind, class, name, then the box south, north, west,
// east or, for a town, its latitude and longitude), tab-separated; or with
// --json an array of one object per item with the same fields.
void PrintItems(const TGeoDB& DB, const std::vector<int32_t>& Entries, const DbOptions& O) {
    if (O.Json) {
        // JSON has no NaN or Infinity, so non-finite coordinates become null instead of the words
        // Num writes.
        auto num = [](float v) { return std::isfinite(v) ? Num(v) : std::string("null"); };
        std::cout << '[';
        for (std::size_t i = 0; i < Entries.size(); ++i) {
            const TgdbData d = DB.Data(Entries[i]);
            // Every object but the first is preceded by ",\n", so each item sits on its own line.
            std::cout << (i ? ",\n" : "\n") << "{\"entry\":" << Entries[i] << ",\"id\":" << d.ItemId
                      << ",\"kind\":" << JsonString(KindName(d.ItemKind))
                      << ",\"class\":" << int(d.ClassFlag)
                      << ",\"name\":" << JsonString(d.Name.str());
            if (d.ItemKind == gitTown)
                std::cout << ",\"lat\":" << num(d.LatLow) << ",\"lon\":" << num(d.LongLow) << '}';
            else
                std::cout << ",\"south\":" << num(d.LatLow) << ",\"north\":" << num(d.LatHigh)
                          << ",\"west\":" << num(d.LongLow) << ",\"east\":" << num(d.LongHigh)
                          << '}';
        }
        // An empty selection prints "[]" on one line.
        std::cout << (Entries.empty() ? "]\n" : "\n]\n");
        return;
    }
    if (!O.NoHeader)
        std::cout << "entry\tid\tkind\tclass\tname\tsouth|lat\tnorth|lon\twest\teast\n";
    for (const int32_t e : Entries) {
        const TgdbData d = DB.Data(e);
        std::cout << e << '\t' << d.ItemId << '\t' << KindName(d.ItemKind) << '\t'
                  << int(d.ClassFlag) << '\t' << ShownName(d.Name) << '\t';
        if (d.ItemKind == gitTown)
            std::cout << Num(d.LatLow) << '\t' << Num(d.LongLow) << '\n';
        else
            std::cout << Num(d.LatLow) << '\t' << Num(d.LatHigh) << '\t' << Num(d.LongLow) << '\t'
                      << Num(d.LongHigh) << '\n';
    }
}

// ---------------------------------------------------------------------------
// info, list, show, bbox

int RunInfo(const DbOptions& O) {
    const auto db = OpenExisting(O.Db);
    // A std::map keeps the kinds in ascending numeric order and lists only the kinds that occur.
    std::map<int, int64_t> counts;
    for (int32_t e = 1; e <= db->NumEntries(); ++e)
        ++counts[db->Data(e).ItemKind];
    // The files as opening left them: the header, and what a collection
    // would free.
    const TgdbCheckReport files = CheckGeoDB(db->DBName());
    std::cout << "database      " << db->DBName() << '\n'
              << "description   " << EscapeControls(db->Description()) << '\n'
              << "revision      " << db->Revision() << '\n'
              << "version       " << db->DBVersion() << '\n'
              << "highest id    " << files.HighestID << '\n'
              << "entries       " << db->NumEntries() << '\n';
    for (const auto& [kind, n] : counts) {
        const std::string name = KindName(static_cast<TgdbItem>(kind));
        // Names are padded so counts start at column 14; a name of 12 or more characters gets a
        // single space.
        std::cout << "  " << name << std::string(name.size() < 12 ? 12 - name.size() : 1, ' ') << n
                  << '\n';
    }
    std::cout << "data file     " << files.DataSize << " bytes, " << files.BlockBytes << " in use, "
              << files.UnreferencedBytes << " unreferenced\n";
    return 0;
}

int RunList(const DbOptions& O) {
    const auto db = OpenExisting(O.Db);
    PrintItems(*db, Select(*db, MakeFilter(O)), O);
    return 0;
}

std::string Angle(double V, bool Latitude) {
    return Latitude ? GeoLatitude(V, dfDegMinSec, 1) : GeoLongitude(V, dfDegMinSec, 1);
}

int RunShow(const DbOptions& O) {
    const auto db = OpenExisting(O.Db);
    const int32_t e = ResolveEntry(*db, O);
    const TgdbData d = db->Data(e);
    // Every key used below has at most 10 characters, so 12 - strlen stays positive and the values
    // line up at column 12.
    auto row = [](const char* k, const std::string& v) {
        std::cout << k << std::string(12 - std::strlen(k), ' ') << v << '\n';
    };
    row("entry", std::to_string(e));
    row("id", std::to_string(d.ItemId));
    row("kind", KindName(d.ItemKind));
    row("name", ShownName(d.Name));
    row("class", std::to_string(d.ClassFlag));
    row("tag", std::to_string(d.Tag));
    row("state", std::to_string(d.StateFlag));
    row("altitude", Num(d.Altitude));
    row("date", DateText(d.Date));
    // A town holds its single position in LatLow and LongLow; the high fields are not shown for
    // it.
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
            // Points are read from the data file only with --points. A block that cannot be read
            // ends the command with an error after the fields already printed.
            if (!db->RetrievePolygon(e, p))
                throw DbError("the data file does not hold the points of entry " +
                              std::to_string(e));
            for (const TSCoords& c : p)
                std::cout << Num(c.Latit) << ' ' << Num(c.Longit) << '\n';
        }
    } else if (d.ItemKind == gitBLOB) {
        row("size", std::to_string(d.Size()) + " bytes");
        row("block", "at byte " + std::to_string(d.BlobOffset));
        TMetaInfo m;
        // Missing meta is reported as a row rather than an error, so show still exits 0.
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

// All four corners and the filter are checked before the database is opened, so a bad argument
// opens nothing. Only the latitude order is enforced, because LONGLO east of LONGHI is a valid
// box.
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
    const std::vector<int32_t> named = Select(*db, f);
    // Keeps the box hits that also pass the filter. The binary search is valid because Select
    // returns ascending entry numbers.
    for (const int32_t e : found)
        if (std::binary_search(named.begin(), named.end(), e))
            hits.push_back(e);
    // The hits are sorted so the listing is in entry order, whatever order FindInBox returned.
    std::sort(hits.begin(), hits.end());
    PrintItems(*db, hits, O);
    return 0;
}

// ---------------------------------------------------------------------------
// delete, gc, check

int RunDelete(const DbOptions& O) {
    const auto db = OpenExisting(O.Db, Access::Write);
    const int32_t e = ResolveEntry(*db, O);
    // The item and the last entry number are taken before deleting: the report needs the old
    // fields, and deletion moves the last entry into the freed number. When the deleted entry was
    // the last one, nothing moves.
    const TgdbData d = db->Data(e);
    const int32_t last = db->NumEntries();
    db->DeleteData(e);
    if (!O.Quiet) {
        std::cout << "deleted entry " << e << " (id " << d.ItemId << ", " << KindName(d.ItemKind)
                  << " " << ShownName(d.Name) << ")";
        if (e != last)
            std::cout << "; entry " << last << " is now entry " << e;
        std::cout << '\n';
    }
    return 0;
}

int64_t FileSize(const std::string& Path) {
    TSearchRec rec;
    // Returns -1 when the file cannot be found.
    return FindFile(Path, rec) ? rec.Size : -1;
}

// Reports the data file's size before and after the collection.
int RunGc(const DbOptions& O) {
    // Checked before opening: opening would mend what it can, and a database
    // that needed mending may have lost records whose blocks only the data
    // file still holds.
    RequireFiles(O.Db);
    const TgdbCheckReport report = CheckGeoDB(BaseOf(O.Db));
    if (!report.Sound()) {
        for (const TgdbProblem& p : report.Problems)
            std::cout << p.Line() << '\n';
        throw DbError("the database files disagree; nothing was collected (cartaris db check "
                      "--repair mends them, keeping copies of the files it changes)");
    }
    const auto db = OpenExisting(O.Db, Access::Write);
    const std::string data = db->DBName() + ".nrvgdd";
    const int64_t before = FileSize(data);
    ProgressBar bar(WantProgress(O, db->NumEntries()));
    db->OnPercentDone = [&bar](TObject*, int32_t P) { bar.Percent(P); };
    // With --no-backup the old files are removed. The returned folder is printed only when it is
    // non-empty.
    const std::string kept = db->GarbageCollection(!O.NoBackup);
    bar.Done();
    if (!O.Quiet) {
        std::cout << "data file " << before << " -> " << FileSize(data) << " bytes\n";
        if (!kept.empty())
            std::cout << "old files kept in " << kept << '\n';
    }
    return 0;
}

// Whether mending the faults of R writes into the data file: a header to
// complete or a counter to raise, or an item to empty of its block (a BLOB
// gets a new meta block).
bool RepairWritesData(const TgdbCheckReport& R) {
    // Any one of these faults with a count above zero is enough to copy the data file too.
    for (const TgdbFault f :
         {gftShortHeader, gftIdAboveHighest, gftNegativeCount, gftNoBlock, gftBlockOutside})
        if (R.Count(f) > 0)
            return true;
    return false;
}

// Replaces entry E by the same item without points or bytes; false for a
// kind that owns no block.
bool EmptyItem(TGeoDB& DB, int32_t E, const TgdbData& D) {
    // Polygon kinds get an empty point list and a zero box. A BLOB keeps its box, gets an empty
    // meta record and zero bytes. A town, or any other kind, reaches default and is left
    // unchanged.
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
    // Refused only when both files are missing, unlike RequireFiles, so a database with one of
    // them lost can still be checked.
    if (!FileExists(base + ".nrvgds") && !FileExists(base + ".nrvgdd"))
        throw DbError("no database at '" + O.Db + "'");
    TgdbCheckReport report = CheckGeoDB(base);
    for (const TgdbProblem& p : report.Problems)
        std::cout << p.Line() << '\n';
    if (report.Sound()) {
        std::cout << "consistent: " << report.Records << " entries\n";
        return 0;
    }
    // Without --repair, any fault exits 1 after listing it, and the count is given in the singular
    // or plural.
    if (!O.Repair) {
        const std::size_t n = report.Problems.size();
        std::cout << n << (n == 1 ? " problem" : " problems")
                  << " (cartaris db check --repair mends what can be mended)\n";
        return 1;
    }
    // Copies first of every file the mending may change. The data file is
    // only ever appended to and its header rewritten, and only for some
    // faults: it is copied for those alone.
    std::vector<TgdbFile> files = {gfiSummary, gfiIndex0, gfiIndex1,
                                   gfiIndex2,  gfiIndex3, gfiIndex4};
    if (RepairWritesData(report))
        files.push_back(gfiData);
    // Copies are taken before the database is opened, since opening is the first step that may
    // write.
    const std::string kept = KeepGeoDBCopies(base, ".repair-backup", files);
    // Opening repairs what a dead writer leaves, naming what it drops; the
    // indexes are then built anew from the records. An item whose block the
    // data file lacks keeps its identifier, name and attributes, with no
    // points or bytes: what is lost is lost, but the database is whole again.
    int64_t dropped = 0;
    int64_t emptied = 0;
    {
        // The database lives in this block so that it is closed before the second CheckGeoDB reads
        // the files.
        TGeoDB db(nullptr);
        db.SetName("DB");
        try {
            db.SetDBName(O.Db);
        } catch (const ENRVGeoDBError&) {
            // Refused before anything was written: the copies are not needed.
            std::error_code ec;
            std::filesystem::remove_all(kept, ec);
            throw;
        }
        std::cout << "kept copies of the files it changes in " << kept << '\n';
        for (const std::string& line : db.Repairs()) {
            std::cout << line << '\n';
            // rfind at position 0 is a starts-with test; each repair line beginning "dropped "
            // counts as one dropped item.
            dropped += line.rfind("dropped ", 0) == 0 ? 1 : 0;
        }
        // Indexes are rebuilt from the records after opening, before the blocks are checked
        // against the data file's size.
        db.RecalcIndexes();
        const int64_t dataSize = FileSize(base + ".nrvgdd");
        for (int32_t e = 1; e <= db.NumEntries(); ++e) {
            const TgdbData d = db.Data(e);
            // EmptyItem's result also gates the report, so an item whose kind owns no block is
            // neither reported nor counted.
            if (!BlockHeld(d, dataSize) && EmptyItem(db, e, d)) {
                std::cout << "entry " << e << " (id " << d.ItemId << ", " << KindName(d.ItemKind)
                          << " " << ShownName(d.Name) << "): its "
                          << (d.ItemKind == gitBLOB ? "bytes" : "points")
                          << " are lost; kept without them\n";
                ++emptied;
            }
        }
    }
    report = CheckGeoDB(base);
    if (report.Sound()) {
        std::cout << "repaired: " << report.Records << " entries";
        if (dropped + emptied > 0)
            std::cout << " (" << dropped << " dropped, " << emptied
                      << " kept without their points or bytes; the old files are in " << kept
                      << ")";
        std::cout << '\n';
        return 0;
    }
    // Whatever the second check still finds is listed with the prefix "not repaired:" and exits 1.
    // The copies stay in kept.
    for (const TgdbProblem& p : report.Problems)
        std::cout << "not repaired: " << p.Line() << '\n';
    return 1;
}

} // namespace

} // namespace gdb

void AddDbCommands(CLI::App& App, int& ExitCode) {
    using namespace gdb;
    auto* db = App.add_subcommand(
        "db", "Geographic database: list, search, show, import and export items and BLOBs. "
              "Every subcommand takes the database's base path first, e.g. "
              "cartaris db info data/database/world");
    db->require_subcommand(1);
    // One options object is shared through a shared_ptr by every subcommand's callback, so it
    // outlives this function. This works because exactly one subcommand is parsed per run.
    auto o = std::make_shared<DbOptions>();

    const char* dbHelp = "Base path of the database: data/database/world for world.nrvgds, "
                         "world.nrvgdd and world.nrvgi0..4 (an extension is ignored)";
    // Wraps a command so that any exception becomes a single line on standard error, "cartaris db
    // NAME: message", with newlines turned into spaces, and exit code 1. Standard output is
    // flushed first, so partial results come before the error.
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
        // The database path is the first positional argument of every subcommand; each
        // subcommand's own positionals follow it.
        s->add_option("database", o->Db, dbHelp)->required();
        s->callback(run(Name, Run));
        return s;
    };
    auto filters = [&](CLI::App* S) {
        S->add_option("--kind,-k", o->Kind,
                      "Only this kind: Border, Town, City, Lake, River, Road, Route, BLOB");
        // The class is range-checked at parse time. MakeFilter treats a negative value as no class
        // filter.
        S->add_option("--class,-c", o->ClassFilter, "Only this class (0-255)")
            ->check(CLI::Range(0, 255));
        S->add_option("--name,-n", o->Name,
                      "Only names that match this pattern, any case: * stands for any run of "
                      "characters, ? for one character");
    };
    auto table = [&](CLI::App* S) {
        S->add_flag("--json", o->Json,
                    "A JSON array of one object per item: entry, id, kind, class, name, then "
                    "south, north, west, east (a town: lat, lon)");
        S->add_flag("--no-header", o->NoHeader, "Leave out the header line");
    };
    auto entry = [&](CLI::App* S) {
        S->add_option("entry", o->Entry, "Entry number (1 to the number of entries)")->required();
        S->add_flag("--id", o->ById, "The number is an item identifier, not an entry number");
    };
    auto quiet = [&](CLI::App* S) {
        S->add_flag("--quiet,-q", o->Quiet, "No report, no progress bar");
    };

    sub("info", "Header, number of items per kind, and the space a collection would free", RunInfo);

    auto* list = sub("list",
                     "List items: a header line, then one line per item: entry, id, kind, class, "
                     "name, then south north west east (a town: latitude longitude, under "
                     "south|lat and north|lon), tab-separated; control characters and "
                     "backslashes in names are escaped (\\t, \\x01, \\\\)",
                     RunList);
    filters(list);
    table(list);

    auto* show =
        sub("show", "All fields of one item (with --points its points, one per line)", RunShow);
    entry(show);
    show->add_flag("--points,-p", o->Points, "Also list the points: latitude longitude");

    auto* bbox = sub("bbox",
                     "Items whose bounding box meets the box LATLO LATHI LONGLO LONGHI "
                     "(LONGLO > LONGHI: the box crosses the 180th meridian), as list prints them",
                     RunBBox);
    // The box takes exactly four values; they are read as angles by RunBBox, not by the parser.
    bbox->add_option("box", o->Box, "LATLO LATHI LONGLO LONGHI, degrees (48.1, 48.1N, 48°06'N)")
        ->required()
        ->expected(4);
    bbox->add_flag("--within", o->Within, "Only items wholly inside the box");
    filters(bbox);
    table(bbox);

    auto* imp = sub(
        "import",
        "Add the features of a GeoJSON file (created when missing). Properties read: name, kind, "
        "class, tag, state, altitude, date (YYYY-MM-DD[THH:MM:SS]), closed, and with --update id. "
        "Without kind: points are towns, lines routes, polygons borders. One item per point, "
        "line or polygon; lines and rings that cross the 180th meridian are cut there into an "
        "item for each side. What the database cannot hold is reported on standard error, one "
        "line for each kind of loss: characters outside Windows-1252 (stored as ?), names cut to "
        "59 characters, positions and altitudes rounded to single precision, heights (third "
        "coordinates), holes of polygons (the outer ring is kept), rings of kinds whose lines "
        "are open, properties without a field. Empty geometries are refused. Nothing is written "
        "unless every feature can be read",
        RunImport);
    imp->add_option("file", o->File, "GeoJSON file, - for standard input")->required();
    imp->add_option("--kind,-k", o->DefaultKind, "Kind of the features without a kind property");
    imp->add_option("--description", o->Description, "Set the database's description");
    imp->add_flag("--update", o->Update,
                  "A feature whose id property (as export writes it) names an item replaces "
                  "that item, keeping its identifier; the others are added");
    imp->add_flag("--strict", o->Strict,
                  "Refuse the file, writing nothing, when anything would be lost");
    imp->add_flag("--verbose,-v", o->Verbose, "Report losses and cuts feature by feature");
    imp->add_flag("--progress", o->Progress, "Show the progress bar even when not on a terminal");
    imp->add_flag("--quiet,-q", o->Quiet,
                  "No report of what was imported, no progress bar (losses are still reported)");

    auto* exp = sub("export",
                    "Write the items as GeoJSON (towns as points, closed polygons as polygons "
                    "with the outer ring counter-clockwise, others as lines), each with its id; "
                    "BLOBs are left out",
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
                    "none: the item's name in the current folder; -: standard output). An "
                    "existing file is never overwritten without --force",
                    RunGetBlob);
    entry(get);
    get->add_option("path", o->Path, "Target file or folder, - for standard output");
    get->add_flag("--force,-f", o->Force, "Overwrite the target file when it exists");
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
                   "data file lacks. Copies of the files it changes are kept first in the "
                   "folder BASE.repair-backup (-2, -3, ... when taken); every item dropped "
                   "is named. The data file is never cut");

    auto* gc = sub("gc",
                   "Rewrite the data file without the blocks no item refers to. Refused "
                   "(exit 1, nothing changed) when the files disagree or opening had to mend "
                   "them: run check --repair first. The old files are kept in the folder "
                   "BASE.gc-backup (-2, -3, ... when taken), a database of its own",
                   RunGc);
    gc->add_flag("--no-backup", o->NoBackup, "Remove the old files instead of keeping them");
    gc->add_flag("--progress", o->Progress, "Show the progress bar even when not on a terminal");
    quiet(gc);
}

} // namespace cartaris::cli
