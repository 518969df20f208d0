// Shared helpers of the database tests: a database in a fresh folder, the
// raw bytes of its files, and a recorder of progress reports.
#pragma once

#include "Nrv_geodb.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace cartaris::testing {

inline const char* const DBExts[] = {".nrvgds", ".nrvgdd", ".nrvgi0", ".nrvgi1",
                                     ".nrvgi2", ".nrvgi3", ".nrvgi4"};

/// A database named "world" in its own folder, opened on construction.
struct TestDB {
    TempDir Dir;
    TGeoDB DB{nullptr};
    std::vector<int32_t> Reports;

    explicit TestDB(bool Open = true) {
        DB.SetName("DB");
        DB.OnPercentDone = [this](TObject*, int32_t p) { Reports.push_back(p); };
        if (Open)
            DB.SetDBName(Base());
    }
    std::string Base() const { return Dir / "world"; }
    std::string File(const char* Ext) const { return Base() + Ext; }
    std::string Bytes(const char* Ext) const { return TempDir::read(File(Ext)); }
    void Put(const char* Ext, const std::string& Content) const {
        Dir.write(std::string("world") + Ext, Content);
    }
    void Reopen() {
        DB.SetDBName("");
        DB.SetDBName(Base());
    }

    int32_t Town(const char* Name, float Lat, float Lon, int32_t Tag = 0) {
        return DB.AddTown(TgdbName(Name), 45000.0, 0, TSCoords{Lat, Lon}, 0, 0, Tag);
    }
    int32_t River(const char* Name, const TgdbPolygon& P) {
        return DB.AddRiver(TgdbName(Name), P, 45000.0, 0, 0, 0, 0, 0, 0, 0, 0);
    }
};

inline int32_t I32At(const std::string& Bytes, std::size_t Off) {
    int32_t v = 0;
    std::memcpy(&v, Bytes.data() + Off, 4); // the tests run on little-endian hosts
    return v;
}

inline float F32At(const std::string& Bytes, std::size_t Off) {
    float v = 0;
    std::memcpy(&v, Bytes.data() + Off, 4);
    return v;
}

inline void PutI32(std::string& Bytes, std::size_t Off, int32_t v) {
    std::memcpy(Bytes.data() + Off, &v, 4);
}

inline void PutF32(std::string& Bytes, std::size_t Off, float v) {
    std::memcpy(Bytes.data() + Off, &v, 4);
}

/// The entries whose box meets the query box (edges included; Within: wholly
/// inside; LongLo > LongHi: across the 180th meridian), found by looking at
/// every record; ascending. Inverted and NaN boxes meet nothing.
inline std::vector<int32_t> BoxesMeeting(const TGeoDB& DB, double LatLo, double LatHi,
                                         double LongLo, double LongHi, bool Within) {
    auto meets = [Within](double lo, double hi, double a, double b) {
        return lo <= hi && (Within ? lo >= a && hi <= b : lo <= b && hi >= a);
    };
    std::vector<int32_t> v;
    if (!(LatLo <= LatHi) || std::isnan(LongLo) || std::isnan(LongHi))
        return v;
    for (int32_t e = 1; e <= DB.NumEntries(); ++e) {
        const TgdbData d = DB.Data(e);
        const bool lon = LongLo <= LongHi ? meets(d.LongLow, d.LongHigh, LongLo, LongHi)
                                          : meets(d.LongLow, d.LongHigh, LongLo, 180) ||
                                                meets(d.LongLow, d.LongHigh, -180, LongHi);
        if (lon && meets(d.LatLow, d.LatHigh, LatLo, LatHi))
            v.push_back(e);
    }
    return v;
}

/// FindInBox's result, sorted.
inline std::vector<int32_t> FoundInBox(const TGeoDB& DB, double LatLo, double LatHi, double LongLo,
                                       double LongHi, bool Within) {
    std::vector<int32_t> v{-7}; // the search drops what the vector held
    const int32_t n = DB.FindInBox(LatLo, LatHi, LongLo, LongHi, v, Within);
    EXPECT_EQ(n, static_cast<int32_t>(v.size()));
    std::sort(v.begin(), v.end());
    return v;
}

inline std::string Fixture(const std::string& Rel) {
    return TempDir::read(std::string(CARTARIS_FIXTURES) + "/database/" + Rel);
}

} // namespace cartaris::testing
