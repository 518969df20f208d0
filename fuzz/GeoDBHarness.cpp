#include "GeoDBHarness.h"
#include "FuzzHarness.h"

#include "Nrv_geodb.h"
#include "Plt_files.h"
#include "Plt_streams.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace cartaris::fuzz {

namespace {

namespace fs = std::filesystem;

// Blocks a valid database can hold are bounded by the framing (16-bit file
// lengths); a larger buffer is never needed to read one whole.
constexpr int32_t MaxBlobBuffer = 1 << 17;

// Runs one call; the database's documented exceptions end only that call.
template <class F> void Try(F&& Call) {
    try {
        Call();
    } catch (const ENRVGeoDBError&) {
    } catch (const EInOutError&) {
    }
}

// A folder of the process's own, on tmpfs where there is one (every input
// writes and flushes seven files); it goes when the process ends.
class TScratchFolder {
public:
    TScratchFolder() {
        for (const char* root : {"/dev/shm", "/tmp"}) {
            std::string tmpl = std::string(root) + "/cartaris-fuzz-XXXXXX";
            if (::mkdtemp(tmpl.data()) != nullptr) {
                FPath = tmpl;
                return;
            }
        }
        throw std::runtime_error("cannot make a folder for the database files");
    }
    ~TScratchFolder() {
        std::error_code ec;
        fs::remove_all(FPath, ec);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

void EmptyFolder(const std::string& Folder) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Folder, ec))
        fs::remove_all(e.path(), ec);
}

// Keys compare as numbers, NaN above all numbers and equal to itself.
bool KeyLess(float a, float b) {
    if (std::isnan(b))
        return !std::isnan(a);
    if (std::isnan(a))
        return false;
    return a < b;
}
bool KeySame(float a, float b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

float EdgeOf(const TgdbData& d, int k) {
    switch (k) {
    case 1:
        return d.LatLow;
    case 2:
        return d.LatHigh;
    case 3:
        return d.LongLow;
    default:
        return d.LongHigh;
    }
}

TIxLLRec EdgeIx(const TGeoDB& Db, int k, int32_t i) {
    switch (k) {
    case 1:
        return Db.IxLatLow(i);
    case 2:
        return Db.IxLatHigh(i);
    case 3:
        return Db.IxLongLow(i);
    default:
        return Db.IxLongHigh(i);
    }
}

int32_t ClosestEdge(const TGeoDB& Db, int k, double v) {
    switch (k) {
    case 1:
        return Db.GetClosestLatLowIx(v);
    case 2:
        return Db.GetClosestLatHighIx(v);
    case 3:
        return Db.GetClosestLongLowIx(v);
    default:
        return Db.GetClosestLongHighIx(v);
    }
}

// What the component leaves on the disk once it has opened (and perhaps
// changed) a database and closed it: none of the faults opening repairs.
void CheckFiles(const std::string& Base, Checker& C) {
    for (const TgdbProblem& p : CheckGeoDB(Base).Problems)
        C.Expect(!OpeningRepairs(p.Fault), "opening left a fault it repairs: " + p.Line());
}

// What an open database promises whatever its files held: five indexes that
// are sorted permutations agreeing with the records, lookups in range, and a
// header identifier no smaller than any identifier in use.
void CheckOpenDatabase(const TGeoDB& Db, const std::string& Base, Checker& C) {
    const int32_t n = Db.NumEntries();
    std::vector<TgdbData> recs;
    recs.reserve(static_cast<std::size_t>(n));
    int32_t maxId = std::numeric_limits<int32_t>::min();
    for (int32_t e = 1; e <= n; ++e) {
        recs.push_back(Db.Data(e));
        maxId = std::max(maxId, recs.back().ItemId);
    }
    {
        std::vector<bool> seen(static_cast<std::size_t>(n) + 1);
        for (int32_t i = 1; i <= n; ++i) {
            const TIxItemIDRec r = Db.IxItemID(i);
            const bool inRange = r.index >= 1 && r.index <= n;
            C.Expect(inRange, "IxItemID points outside the records");
            if (!inRange)
                return;
            C.Expect(!seen[static_cast<std::size_t>(r.index)], "IxItemID lists an entry twice");
            seen[static_cast<std::size_t>(r.index)] = true;
            C.Expect(r.ItemID == recs[static_cast<std::size_t>(r.index - 1)].ItemId,
                     "IxItemID key differs from the record");
            if (i > 1)
                C.Expect(Db.IxItemID(i - 1).ItemID <= r.ItemID, "IxItemID out of order");
        }
    }
    for (int k = 1; k <= 4; ++k) {
        std::vector<bool> seen(static_cast<std::size_t>(n) + 1);
        for (int32_t i = 1; i <= n; ++i) {
            const TIxLLRec r = EdgeIx(Db, k, i);
            const bool inRange = r.index >= 1 && r.index <= n;
            C.Expect(inRange, "edge index points outside the records");
            if (!inRange)
                return;
            C.Expect(!seen[static_cast<std::size_t>(r.index)], "edge index lists an entry twice");
            seen[static_cast<std::size_t>(r.index)] = true;
            C.Expect(KeySame(r.LLValue, EdgeOf(recs[static_cast<std::size_t>(r.index - 1)], k)),
                     "edge index key differs from the record");
            if (i > 1)
                C.Expect(!KeyLess(r.LLValue, EdgeIx(Db, k, i - 1).LLValue),
                         "edge index out of order");
        }
    }
    for (const TgdbData& d : recs) {
        const int32_t e = Db.SearchForItemID(d.ItemId);
        C.Expect(e >= 1 && e <= n && Db.Data(e).ItemId == d.ItemId,
                 "SearchForItemID misses an identifier in use");
    }
    Try([&] {
        const TgdbSystemData h = ReadSystemInformation(Base);
        C.Expect(n == 0 || h.HighestID >= maxId, "HighestID below an identifier in use");
        C.Expect(h.HighestID == 0 || h.DBVersion == Db.DBVersion(), "header differs from memory");
    });
}

// Every read-only operation, on every entry and just outside the range.
void Walk(TGeoDB& Db, const std::string& Folder, Checker& C) {
    const int32_t n = Db.NumEntries();
    (void)Db.DBName();
    (void)Db.Description();
    (void)Db.Revision();
    (void)Db.DBVersion();
    std::vector<double> probes = {0.0,
                                  -90.0,
                                  90.0,
                                  -180.0,
                                  180.0,
                                  1e30,
                                  -1e30,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    for (int32_t e = 0; e <= n + 1; ++e) {
        const TgdbData d = Db.Data(e);
        (void)Db.IxItemID(e);
        for (int k = 1; k <= 4; ++k)
            (void)EdgeIx(Db, k, e);
        if (e >= 1 && e <= n && probes.size() < 64)
            probes.push_back(static_cast<double>(d.LatLow));
        (void)ExtractLocation(d);
    }
    for (const double v : probes) {
        for (int k = 1; k <= 4; ++k) {
            const int32_t p = ClosestEdge(Db, k, v);
            C.Expect(p >= 1 && p <= n + 1, "GetClosest edge lookup out of range");
        }
        (void)GeoLatitude(v, dfDegMinSec, 2);
        (void)GeoLongitude(v, dfDegMin, 4);
    }
    for (const int32_t id :
         {std::numeric_limits<int32_t>::min(), -1, 0, 1, 2, std::numeric_limits<int32_t>::max()}) {
        const int32_t p = Db.GetClosestItemIDIx(id);
        C.Expect(p >= 1 && p <= n + 1, "GetClosestItemIDIx out of range");
        (void)Db.SearchForItemID(id);
    }

    // Name search: every record's own name finds an entry with that name, and
    // walking all matches of "*" ends.
    for (int32_t e = 1; e <= n && e <= 64; ++e) {
        const TgdbData d = Db.Data(e);
        const int32_t f = Db.SearchData(d.Name);
        C.Expect(f >= 1 && f <= e, "SearchData misses a stored name");
        (void)Db.SearchData(d.Name, d.ItemKind, e, d.ClassFlag);
    }
    {
        int32_t hits = 0;
        for (int32_t e = Db.SearchData(TgdbName("*"), gitUndefined, 0, 0); e != 0;
             e = Db.SearchData(TgdbName("*"), gitUndefined, e + 1, 0)) {
            C.Expect(e >= 1 && e <= n, "SearchData out of range");
            if (++hits > n)
                break;
        }
        C.Expect(hits == n, "SearchData \"*\" does not visit every entry once");
        for (uint8_t kind = 0; kind <= 9; ++kind)
            (void)Db.SearchData(TgdbName("a*"), static_cast<TgdbItem>(kind), -5, kind);
    }

    // Blocks, read through every form.
    for (int32_t e = 0; e <= n + 1; ++e) {
        const TgdbData d = Db.Data(e);
        Try([&] {
            TgdbPolygon poly = {TSCoords{1, 2}};
            if (Db.RetrievePolygon(e, poly))
                C.Expect(static_cast<int32_t>(poly.size()) == d.NumPoints || e > n,
                         "RetrievePolygon length differs from NumPoints");
        });
        TMetaInfo meta;
        Try([&] { (void)Db.GetMetaInfo(e, meta); });
        Try([&] {
            const int32_t want = std::clamp(d.Size(), 0, MaxBlobBuffer);
            std::vector<uint8_t> buf(static_cast<std::size_t>(want) + 1, 0xA5);
            TMetaInfo m;
            if (Db.RetrieveBLOB(e, m, buf.data(), want))
                C.Expect(buf[static_cast<std::size_t>(want)] == 0xA5,
                         "RetrieveBLOB wrote past its buffer");
        });
        Try([&] {
            // One byte short: must refuse, never write.
            if (d.Size() <= 0 || d.Size() > MaxBlobBuffer)
                return;
            std::vector<uint8_t> buf(static_cast<std::size_t>(d.Size()), 0x5A);
            TMetaInfo m;
            try {
                (void)Db.RetrieveBLOB(e, m, buf.data(), d.Size() - 1);
            } catch (const ENRVGeoDBError&) {
            }
            C.Expect(std::all_of(buf.begin(), buf.end(), [](uint8_t b) { return b == 0x5A; }),
                     "RetrieveBLOB wrote into a buffer that is too small");
        });
        Try([&] {
            TMemoryStream s;
            const uint8_t mark[3] = {1, 2, 3};
            s.Write(mark, 3);
            TMetaInfo m;
            if (!Db.RetrieveBLOB(e, m, s))
                C.Expect(s.Size() == 3, "RetrieveBLOB changed the stream on failure");
            else
                C.Expect(s.Size() == std::max(d.Size(), 0) || e > n,
                         "RetrieveBLOB stream size differs from Size");
        });
        if (e <= 3) {
            Try([&] {
                TMetaInfo m;
                (void)Db.RetrieveBLOB(e, Folder + "/blob.out", m);
            });
            Try([&] {
                TMetaInfo m;
                (void)Db.RetrieveBLOB(e, Folder + "/out/", m);
            });
        }
    }
    Try([&] { Db.ExportDataDebug(Folder + "/dump.txt"); });
}

void Mutate(TGeoDB& Db, Checker& C) {
    const int32_t n = Db.NumEntries();
    int32_t maxId = std::numeric_limits<int32_t>::min();
    for (int32_t e = 1; e <= n; ++e)
        maxId = std::max(maxId, Db.Data(e).ItemId);
    const TgdbPolygon river = {TSCoords{10, 20}, TSCoords{12, 18}, TSCoords{11, 25}};
    Try([&] {
        const int32_t e =
            Db.AddRiver(TgdbName("Fuzz river"), river, 45000.5, 1, 0, 0, 0, 0, 3, 4, 5);
        C.Expect(e == Db.NumEntries(), "AddRiver did not return the last entry");
        C.Expect(Db.Data(e).ItemId > maxId, "AddRiver reused an identifier");
        C.Expect(Db.Data(e).ItemId > 0, "AddRiver gave an identifier below 1");
        TgdbPolygon back;
        C.Expect(Db.RetrievePolygon(e, back) && back == river, "new river reads back wrong");
    });
    const uint8_t bytes[5] = {9, 8, 7, 6, 5};
    Try([&] {
        TMetaInfo mi;
        mi.Caption = "fuzz";
        const int32_t e =
            Db.AddBLOB(TgdbName("Fuzz blob"), 45000.0, 0, 1, 2, 3, 4, 0, 0, 0, mi, bytes, 5);
        uint8_t back[5] = {};
        TMetaInfo m;
        C.Expect(Db.RetrieveBLOB(e, m, back, 5) && std::memcmp(back, bytes, 5) == 0 &&
                     m.Caption.str() == "fuzz",
                 "new BLOB reads back wrong");
    });
    Try([&] {
        TgdbData d = Db.Data(1);
        d.Name = "renamed";
        (void)Db.UpdateBasicData(1, d);
    });
    Try([&] {
        TMetaInfo m;
        if (Db.GetMetaInfo(1, m)) {
            m.Comment = "updated";
            (void)Db.UpdateMetaInfo(1, m);
        }
    });
    Try([&] { Db.ReplaceTown(2, TgdbName("Town"), 0, 0, TSCoords{5, 6}, 7, 8, 9); });
    Try([&] {
        TMetaInfo mi;
        Db.ReplaceBLOB(3, TgdbName("Replaced"), 0, 0, 0, 0, 0, 0, 0, 0, 0, mi, bytes, 5);
    });
    Try([&] { Db.DeleteData(n / 2 + 1); });
    Try([&] { Db.DeleteData(Db.NumEntries()); });
    Try([&] { Db.SetDescription("fuzzed"); });
    Try([&] { Db.SetRevision(7); });
    Try([&] { Db.RecalcIndexes(); });
    Try([&] { Db.GarbageCollection(); });
}

} // namespace

std::vector<uint8_t> FrameGeoDB(uint8_t Flags, const std::array<std::string, NumGeoDBFiles>& Files,
                                const std::array<bool, NumGeoDBFiles>& Absent) {
    std::vector<uint8_t> out{Flags};
    for (int k = 0; k < NumGeoDBFiles; ++k) {
        const auto u = static_cast<std::size_t>(k);
        const uint16_t len =
            Absent[u] ? AbsentFile
                      : static_cast<uint16_t>(std::min<std::size_t>(Files[u].size(), 0xFFFE));
        out.push_back(static_cast<uint8_t>(len));
        out.push_back(static_cast<uint8_t>(len >> 8));
    }
    for (int k = 0; k < NumGeoDBFiles; ++k) {
        const auto u = static_cast<std::size_t>(k);
        if (!Absent[u])
            out.insert(out.end(), Files[u].begin(),
                       Files[u].begin() + static_cast<std::ptrdiff_t>(
                                              std::min<std::size_t>(Files[u].size(), 0xFFFE)));
    }
    return out;
}

int FuzzGeoDBOne(const uint8_t* Data, std::size_t Size) {
    static const TScratchFolder scratch;
    const std::string& folder = scratch.Path();
    EmptyFolder(folder);
    const std::string base = folder + "/db";
    const uint8_t flags = Size > 0 ? Data[0] : 0;
    std::size_t pos = 1;
    std::array<uint16_t, NumGeoDBFiles> lens{};
    for (int k = 0; k < NumGeoDBFiles; ++k, pos += 2) {
        if (pos + 1 < Size)
            lens[static_cast<std::size_t>(k)] =
                static_cast<uint16_t>(Data[pos] | static_cast<unsigned>(Data[pos + 1]) << 8);
    }
    pos = std::min(pos, Size);
    for (int k = 0; k < NumGeoDBFiles; ++k) {
        const uint16_t len = lens[static_cast<std::size_t>(k)];
        if (len == AbsentFile)
            continue;
        const std::size_t take = std::min<std::size_t>(len, Size - pos);
        std::ofstream(base + GeoDBExtensions[static_cast<std::size_t>(k)], std::ios::binary)
            .write(reinterpret_cast<const char*>(Data + pos), static_cast<std::streamsize>(take));
        pos += take;
    }

    Checker c;
    {
        TGeoDB db(nullptr);
        db.SetName("Fuzz");
        int32_t progressCalls = 0;
        db.OnPercentDone = [&](TObject*, int32_t) { ++progressCalls; };
        bool open = false;
        Try([&] {
            db.SetDBName(base + ".nrvgds");
            open = true;
        });
        if (open) {
            CheckOpenDatabase(db, base, c);
            Try([&] { db.SetLazyWrite((flags & hfLazy) != 0); });
            Walk(db, folder, c);
            if (flags & hfMutate) {
                Mutate(db, c);
                CheckOpenDatabase(db, base, c);
                // What was written must open again, consistent.
                bool reopened = false;
                Try([&] {
                    db.SetDBName("");
                    db.SetDBName(base);
                    reopened = true;
                });
                c.Expect(reopened, "a database changed by the component does not open again");
                if (reopened) {
                    CheckOpenDatabase(db, base, c);
                    Walk(db, folder, c);
                }
            }
        }
        Try([&] { db.SetDBName(""); });
        if (open)
            CheckFiles(base, c);
    }
    EmptyFolder(folder);
    return c.Result("geodb");
}

} // namespace cartaris::fuzz
