// The geographic database against SQLite, over the same rows: bulk loads of
// towns and polygons, bounding-box queries, and opening a large database.
// Named <case>/<implementation> for scripts/bench.sh.
//
// SQLite side: one table of items (name, kind, class, tag, state, date,
// altitude, closed flag, points as a BLOB of little-endian floats) plus an
// R*Tree over the four edges, filled through prepared statements inside one
// transaction. Journal mode and synchronous stay at their defaults (DELETE,
// FULL), so the commit makes the load durable, as switching lazy writing off
// does on our side. The page cache is raised to 256 MiB, as a bulk loader
// would: with the default 2 MiB the R*Tree spills pages to the file in the
// middle of the transaction and SQLite runs markedly slower.
//
// Every timed section works on files in its own temporary folder, removed
// afterwards. Data generation, folder creation and clean-up are not timed.
// heap_peak_MiB is how far the heap rose above its level before the timed
// section: our allocations counted by operator new, SQLite's by SQLite
// (sqlite3_memory_highwater); the kernel's page cache is in neither. The
// machine's load shows in the times; compare the two sides of one run.
#include "Nrv_geodb.h"
#include "TempDir.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace cartaris;

constexpr TDateTime ItemDate = 45000.5; // any fixed date; both sides store it
constexpr std::size_t PolygonPoints = 100;
constexpr std::size_t QueryCount = 10000;

// ---------------------------------------------------------------------------
// Deterministic rows

uint64_t Next(uint64_t& s) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
}

double Uniform(uint64_t& s) {
    return double(Next(s) >> 11) * 0x1.0p-53;
}

struct Town {
    TgdbName Name;    // our input form
    std::string Utf8; // SQLite's input form
    TSCoords Location;
    float Altitude;
    uint8_t Class;
    int32_t Tag;
};

struct Shape {
    TgdbName Name;
    std::string Utf8;
    TgdbPolygon Points;
};

// The first n of one fixed sequence, so every size loads the same rows.
const std::vector<Town>& AllTowns() {
    static const std::vector<Town> towns = [] {
        std::vector<Town> v(1000000);
        uint64_t s = 0x2545F4914F6CDD1Du;
        for (std::size_t i = 0; i < v.size(); ++i) {
            Town& t = v[i];
            t.Utf8 = "Town " + std::to_string(i + 1);
            t.Name = t.Utf8;
            t.Location = {float(Uniform(s) * 180.0 - 90.0), float(Uniform(s) * 360.0 - 180.0)};
            t.Altitude = float(Uniform(s) * 3000.0);
            t.Class = uint8_t(1 + Next(s) % 5);
            t.Tag = int32_t(i);
        }
        return v;
    }();
    return towns;
}

// Closed rings of 100 points, 0.01 to 1 degree across, clear of the poles
// and the date line.
const std::vector<Shape>& AllShapes() {
    static const std::vector<Shape> shapes = [] {
        std::vector<Shape> v(10000);
        uint64_t s = 0x9E3779B97F4A7C15u;
        for (std::size_t i = 0; i < v.size(); ++i) {
            Shape& sh = v[i];
            sh.Utf8 = "Lake " + std::to_string(i + 1);
            sh.Name = sh.Utf8;
            const double lat = Uniform(s) * 170.0 - 85.0;
            const double lon = Uniform(s) * 350.0 - 175.0;
            const double r = 0.01 + Uniform(s);
            sh.Points.resize(PolygonPoints);
            for (std::size_t k = 0; k < PolygonPoints; ++k) {
                const double a = 2 * 3.14159265358979 * double(k) / double(PolygonPoints);
                const double rk = r * (0.7 + 0.3 * Uniform(s));
                sh.Points[k] = {float(lat + rk * std::sin(a)), float(lon + rk * std::cos(a))};
            }
        }
        return v;
    }();
    return shapes;
}

struct Box {
    double LatLo, LatHi, LongLo, LongHi; // exactly representable as floats
};

// Map-view sized boxes, 1 to 10 degrees on a side, anywhere on the globe.
const std::vector<Box>& Queries() {
    static const std::vector<Box> boxes = [] {
        std::vector<Box> v(QueryCount);
        uint64_t s = 0xD1B54A32D192ED03u;
        for (Box& b : v) {
            const double lat = Uniform(s) * 180.0 - 90.0;
            const double lon = Uniform(s) * 360.0 - 180.0;
            const double h = 0.5 + Uniform(s) * 4.5;
            const double w = 0.5 + Uniform(s) * 4.5;
            b = {float(lat - h), float(lat + h), float(lon - w), float(lon + w)};
        }
        return v;
    }();
    return boxes;
}

// ---------------------------------------------------------------------------
// Scaffolding

using cartaris::testing::TempDir; // a fresh folder, removed with its files

// Heap in use: every operator new of the process (the database unit's
// tables included) is counted here, SQLite's own allocations by SQLite.
std::size_t HeapNow = 0;
std::size_t HeapPeak = 0;

// The rise of the heap peak above its level at construction, ours plus
// SQLite's, in MiB. Neither counts the kernel's page cache.
class PeakHeap {
public:
    PeakHeap() : FBase(HeapNow), FSqlBase(std::size_t(sqlite3_memory_used())) {
        HeapPeak = HeapNow;
        sqlite3_memory_highwater(1);
    }
    double RiseMiB() const {
        const std::size_t sql = std::size_t(sqlite3_memory_highwater(0));
        return (double(HeapPeak - FBase) + double(sql - std::min(sql, FSqlBase))) / 1048576.0;
    }

private:
    std::size_t FBase;
    std::size_t FSqlBase;
};

class Sql {
public:
    explicit Sql(const std::string& Path) {
        if (sqlite3_open(Path.c_str(), &FDb) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(FDb));
    }
    ~Sql() { sqlite3_close(FDb); }
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;
    void Exec(const char* Text) {
        char* err = nullptr;
        if (sqlite3_exec(FDb, Text, nullptr, nullptr, &err) != SQLITE_OK) {
            const std::string m = err ? err : "sqlite3_exec";
            sqlite3_free(err);
            throw std::runtime_error(m);
        }
    }
    sqlite3* Handle() const { return FDb; }

private:
    sqlite3* FDb = nullptr;
};

class Stmt {
public:
    Stmt(const Sql& Db, const char* Text) {
        if (sqlite3_prepare_v3(Db.Handle(), Text, -1, SQLITE_PREPARE_PERSISTENT, &FStmt, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(Db.Handle()));
    }
    ~Stmt() { sqlite3_finalize(FStmt); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    sqlite3_stmt* operator*() const { return FStmt; }
    // Runs an insert to its end and makes the statement ready for the next.
    void Run() {
        if (sqlite3_step(FStmt) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(FStmt)));
        sqlite3_reset(FStmt);
    }

private:
    sqlite3_stmt* FStmt = nullptr;
};

void CreateSchema(Sql& Db) {
    Db.Exec("PRAGMA cache_size = -262144");
    Db.Exec("CREATE TABLE item(id INTEGER PRIMARY KEY, name TEXT NOT NULL, kind INTEGER NOT "
            "NULL, class INTEGER NOT NULL, tag INTEGER NOT NULL, state INTEGER NOT NULL, date "
            "REAL NOT NULL, altitude REAL NOT NULL, closed INTEGER NOT NULL, points BLOB)");
    Db.Exec("CREATE VIRTUAL TABLE item_box USING rtree(id, lat_low, lat_high, long_low, "
            "long_high)");
}

constexpr const char* InsertItem =
    "INSERT INTO item VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";
constexpr const char* InsertBox = "INSERT INTO item_box VALUES(?1, ?2, ?3, ?4, ?5)";
constexpr const char* SelectBox = "SELECT id FROM item_box WHERE lat_low >= ?1 AND lat_high <= ?2 "
                                  "AND long_low >= ?3 AND long_high <= ?4";

void BindBox(sqlite3_stmt* S, int64_t Id, double LatLo, double LatHi, double LongLo,
             double LongHi) {
    sqlite3_bind_int64(S, 1, Id);
    sqlite3_bind_double(S, 2, LatLo);
    sqlite3_bind_double(S, 3, LatHi);
    sqlite3_bind_double(S, 4, LongLo);
    sqlite3_bind_double(S, 5, LongHi);
}

void BindItem(sqlite3_stmt* S, int64_t Id, const std::string& Name, TgdbItem Kind, uint8_t Class,
              int32_t Tag, float Altitude, bool Closed) {
    sqlite3_bind_int64(S, 1, Id);
    sqlite3_bind_text(S, 2, Name.data(), int(Name.size()), SQLITE_STATIC);
    sqlite3_bind_int(S, 3, Kind);
    sqlite3_bind_int(S, 4, Class);
    sqlite3_bind_int(S, 5, Tag);
    sqlite3_bind_int(S, 6, 0);
    sqlite3_bind_double(S, 7, ItemDate);
    sqlite3_bind_double(S, 8, Altitude);
    sqlite3_bind_int(S, 9, Closed ? 1 : 0);
}

// ---------------------------------------------------------------------------
// The loads, as a host would write them

void LoadTownsCartaris(const std::string& Base, std::size_t N) {
    const std::vector<Town>& towns = AllTowns();
    TGeoDB db(nullptr);
    db.SetDBName(Base);
    db.SetLazyWrite(true);
    for (std::size_t i = 0; i < N; ++i) {
        const Town& t = towns[i];
        db.AddTown(t.Name, ItemDate, 0, t.Location, t.Altitude, t.Class, t.Tag);
    }
    db.SetLazyWrite(false); // indexes saved, blocks and records flushed
}

void LoadTownsSqlite(const std::string& Path, std::size_t N) {
    const std::vector<Town>& towns = AllTowns();
    Sql db(Path);
    CreateSchema(db);
    Stmt item(db, InsertItem);
    Stmt box(db, InsertBox);
    db.Exec("BEGIN");
    for (std::size_t i = 0; i < N; ++i) {
        const Town& t = towns[i];
        const auto id = int64_t(i + 1);
        BindItem(*item, id, t.Utf8, gitTown, t.Class, t.Tag, t.Altitude, false);
        sqlite3_bind_null(*item, 10);
        item.Run();
        BindBox(*box, id, t.Location.Latit, t.Location.Latit, t.Location.Longit, t.Location.Longit);
        box.Run();
    }
    db.Exec("COMMIT");
}

void LoadShapesCartaris(const std::string& Base) {
    TGeoDB db(nullptr);
    db.SetDBName(Base);
    db.SetLazyWrite(true);
    for (const Shape& sh : AllShapes())
        db.AddLake(sh.Name, sh.Points, ItemDate, 0, 0, 0, 0, 0, 0, 1, 0);
    db.SetLazyWrite(false);
}

void LoadShapesSqlite(const std::string& Path) {
    Sql db(Path);
    CreateSchema(db);
    Stmt item(db, InsertItem);
    Stmt box(db, InsertBox);
    std::vector<uint8_t> blob(PolygonPoints * 8);
    db.Exec("BEGIN");
    int64_t id = 0;
    for (const Shape& sh : AllShapes()) {
        ++id;
        // The box and the little-endian points, as our side stores them.
        float latLo = 90, latHi = -90, longLo = 180, longHi = -180;
        blob.resize(sh.Points.size() * 8);
        for (std::size_t k = 0; k < sh.Points.size(); ++k) {
            const TSCoords& c = sh.Points[k];
            latLo = std::min(latLo, c.Latit);
            latHi = std::max(latHi, c.Latit);
            longLo = std::min(longLo, c.Longit);
            longHi = std::max(longHi, c.Longit);
            uint32_t u[2];
            std::memcpy(&u[0], &c.Latit, 4);
            std::memcpy(&u[1], &c.Longit, 4);
            for (int b = 0; b < 4; ++b) {
                blob[k * 8 + b] = uint8_t(u[0] >> (8 * b));
                blob[k * 8 + 4 + b] = uint8_t(u[1] >> (8 * b));
            }
        }
        BindItem(*item, id, sh.Utf8, gitLake, 1, 0, 0, true);
        sqlite3_bind_blob(*item, 10, blob.data(), int(blob.size()), SQLITE_STATIC);
        item.Run();
        BindBox(*box, id, latLo, latHi, longLo, longHi);
        box.Run();
    }
    db.Exec("COMMIT");
}

// ---------------------------------------------------------------------------
// Bulk loads

template <class Load> void TimeLoad(benchmark::State& State, std::size_t Items, Load load) {
    double peak = 0;
    for (auto _ : State) {
        State.PauseTiming();
        auto dir = std::make_unique<TempDir>();
        PeakHeap heap;
        State.ResumeTiming();
        load(*dir);
        State.PauseTiming();
        peak = std::max(peak, heap.RiseMiB());
        dir.reset();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * int64_t(Items));
    State.counters["heap_peak_MiB"] = peak;
}

void BulkTowns_cartaris(benchmark::State& State, std::size_t N) {
    AllTowns();
    TimeLoad(State, N, [N](const TempDir& d) { LoadTownsCartaris(d / "towns", N); });
}

void BulkTowns_sqlite(benchmark::State& State, std::size_t N) {
    AllTowns();
    TimeLoad(State, N, [N](const TempDir& d) { LoadTownsSqlite(d / "towns.sqlite", N); });
}

void BulkPolygons_cartaris(benchmark::State& State, std::size_t) {
    TimeLoad(State, AllShapes().size(), [](const TempDir& d) { LoadShapesCartaris(d / "lakes"); });
}

void BulkPolygons_sqlite(benchmark::State& State, std::size_t) {
    TimeLoad(State, AllShapes().size(),
             [](const TempDir& d) { LoadShapesSqlite(d / "lakes.sqlite"); });
}

// ---------------------------------------------------------------------------
// Databases of the first N towns, built once per size and removed at exit

struct TownFiles {
    TempDir Dir;
    std::string Base, SqlPath;
    int64_t Hits = 0; // towns inside the query boxes, counted by brute force
};

const TownFiles& TownDatabases(std::size_t N) {
    static std::vector<std::pair<std::size_t, std::unique_ptr<TownFiles>>> made;
    for (const auto& m : made)
        if (m.first == N)
            return *m.second;
    auto f = std::make_unique<TownFiles>();
    f->Base = f->Dir / "towns";
    f->SqlPath = f->Dir / "towns.sqlite";
    LoadTownsCartaris(f->Base, N);
    LoadTownsSqlite(f->SqlPath, N);
    // Reference count of the towns inside the boxes, from a plain sorted copy.
    std::vector<TSCoords> byLat(N);
    for (std::size_t i = 0; i < N; ++i)
        byLat[i] = AllTowns()[i].Location;
    std::sort(byLat.begin(), byLat.end(),
              [](const TSCoords& a, const TSCoords& b) { return a.Latit < b.Latit; });
    for (const Box& q : Queries()) {
        auto it = std::lower_bound(byLat.begin(), byLat.end(), q.LatLo,
                                   [](const TSCoords& c, double v) { return double(c.Latit) < v; });
        for (; it != byLat.end() && it->Latit <= q.LatHi; ++it)
            f->Hits += it->Longit >= q.LongLo && it->Longit <= q.LongHi;
    }
    made.emplace_back(N, std::move(f));
    return *made.back().second;
}

// ---------------------------------------------------------------------------
// Bounding-box queries: every item wholly inside the box

// The box search over the compact copies of the edge indexes, asking what
// the R*Tree query asks: the items wholly inside the box.
int64_t QueryCartaris(const TGeoDB& Db, const Box& q, std::vector<int32_t>& Found) {
    return Db.FindInBox(q.LatLo, q.LatHi, q.LongLo, q.LongHi, Found, true);
}

int64_t QuerySqlite(sqlite3_stmt* S, const Box& q) {
    sqlite3_bind_double(S, 1, q.LatLo);
    sqlite3_bind_double(S, 2, q.LatHi);
    sqlite3_bind_double(S, 3, q.LongLo);
    sqlite3_bind_double(S, 4, q.LongHi);
    int64_t hits = 0;
    while (sqlite3_step(S) == SQLITE_ROW)
        hits += sqlite3_column_int64(S, 0) > 0;
    sqlite3_reset(S);
    return hits;
}

void BBoxQuery_cartaris(benchmark::State& State, std::size_t N) {
    const TownFiles& f = TownDatabases(N);
    TGeoDB db(nullptr);
    db.SetDBName(f.Base);
    std::vector<int32_t> found;
    QueryCartaris(db, Queries()[0], found); // search copies built
    int64_t hits = 0;
    for (auto _ : State) {
        hits = 0;
        for (const Box& q : Queries())
            hits += QueryCartaris(db, q, found);
    }
    if (hits != f.Hits)
        State.SkipWithError("query results differ from the brute-force count");
    State.SetItemsProcessed(int64_t(State.iterations()) * int64_t(QueryCount));
    State.counters["hits_per_query"] = double(hits) / double(QueryCount);
}

void BBoxQuery_sqlite(benchmark::State& State, std::size_t N) {
    const TownFiles& f = TownDatabases(N);
    Sql db(f.SqlPath);
    db.Exec("PRAGMA cache_size = -262144");
    Stmt select(db, SelectBox);
    QuerySqlite(*select, Queries()[0]); // schema and first pages read
    int64_t hits = 0;
    for (auto _ : State) {
        hits = 0;
        for (const Box& q : Queries())
            hits += QuerySqlite(*select, q);
    }
    if (hits != f.Hits)
        State.SkipWithError("query results differ from the brute-force count");
    State.SetItemsProcessed(int64_t(State.iterations()) * int64_t(QueryCount));
    State.counters["hits_per_query"] = double(hits) / double(QueryCount);
}

// ---------------------------------------------------------------------------
// Opening a database of 10^6 items, until it has answered its first query
// (on our side that query builds the box search's compact copies). The files
// are in the page cache (they were just written); closing is not timed.

template <class Db, class Open> void TimeOpen(benchmark::State& State, Open open) {
    double peak = 0;
    for (auto _ : State) {
        State.PauseTiming();
        PeakHeap heap;
        State.ResumeTiming();
        std::unique_ptr<Db> db = open();
        State.PauseTiming();
        peak = std::max(peak, heap.RiseMiB());
        db.reset();
        State.ResumeTiming();
    }
    State.counters["heap_peak_MiB"] = peak;
}

void Open_cartaris(benchmark::State& State, std::size_t N) {
    const TownFiles& f = TownDatabases(N);
    TimeOpen<TGeoDB>(State, [&f] {
        auto db = std::make_unique<TGeoDB>(nullptr);
        db->SetDBName(f.Base);
        std::vector<int32_t> found;
        benchmark::DoNotOptimize(QueryCartaris(*db, Queries()[0], found));
        return db;
    });
}

void Open_sqlite(benchmark::State& State, std::size_t N) {
    const TownFiles& f = TownDatabases(N);
    TimeOpen<Sql>(State, [&f] {
        auto db = std::make_unique<Sql>(f.SqlPath);
        Stmt select(*db, SelectBox);
        benchmark::DoNotOptimize(QuerySqlite(*select, Queries()[0]));
        return db;
    });
}

// Sizes are part of the case names, so scripts/bench.sh pairs the two sides.
const bool Registered = [] {
    auto add = [](const char* Name, auto Fn, std::size_t N) {
        benchmark::RegisterBenchmark(Name, Fn, N)->Unit(benchmark::kMillisecond);
    };
    add("BulkTowns_1e4/cartaris", BulkTowns_cartaris, 10000);
    add("BulkTowns_1e4/sqlite", BulkTowns_sqlite, 10000);
    add("BulkTowns_1e5/cartaris", BulkTowns_cartaris, 100000);
    add("BulkTowns_1e5/sqlite", BulkTowns_sqlite, 100000);
    add("BulkTowns_1e6/cartaris", BulkTowns_cartaris, 1000000);
    add("BulkTowns_1e6/sqlite", BulkTowns_sqlite, 1000000);
    add("BulkPolygons_1e4x100/cartaris", BulkPolygons_cartaris, 0);
    add("BulkPolygons_1e4x100/sqlite", BulkPolygons_sqlite, 0);
    add("BBoxQuery_1e5/cartaris", BBoxQuery_cartaris, 100000);
    add("BBoxQuery_1e5/sqlite", BBoxQuery_sqlite, 100000);
    add("BBoxQuery_1e6/cartaris", BBoxQuery_cartaris, 1000000);
    add("BBoxQuery_1e6/sqlite", BBoxQuery_sqlite, 1000000);
    add("Open_1e6/cartaris", Open_cartaris, 1000000);
    add("Open_1e6/sqlite", Open_sqlite, 1000000);
    return true;
}();

} // namespace

// Counting replacements of the global allocation functions (for PeakHeap).
void* operator new(std::size_t Size) {
    void* p = std::malloc(Size ? Size : 1);
    if (!p)
        throw std::bad_alloc();
    HeapNow += malloc_usable_size(p);
    HeapPeak = std::max(HeapPeak, HeapNow);
    return p;
}
void* operator new[](std::size_t Size) {
    return operator new(Size);
}
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept {
    try {
        return operator new(Size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept {
    return operator new(Size, std::nothrow);
}
// GCC 12 takes the free() below, inlined where a new-expression's pointer is
// deleted, for a mismatch; it is the pair of the malloc() in operator new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* P) noexcept {
    if (!P)
        return;
    HeapNow -= malloc_usable_size(P);
    std::free(P);
}
#pragma GCC diagnostic pop
void operator delete[](void* P) noexcept {
    operator delete(P);
}
void operator delete(void* P, std::size_t) noexcept {
    operator delete(P);
}
void operator delete[](void* P, std::size_t) noexcept {
    operator delete(P);
}
void operator delete(void* P, const std::nothrow_t&) noexcept {
    operator delete(P);
}
void operator delete[](void* P, const std::nothrow_t&) noexcept {
    operator delete(P);
}
