// Shared helpers of the database tests: a database in a fresh folder, the
// raw bytes of its files, and a recorder of progress reports.
#pragma once

#include "Nrv_geodb.h"

#include "TempDir.h"

#include <gtest/gtest.h>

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

inline std::string Fixture(const std::string& Rel) {
    return TempDir::read(std::string(CARTARIS_FIXTURES) + "/database/" + Rel);
}

} // namespace cartaris::testing
