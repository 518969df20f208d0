// The landmark list of the map control and its file, beside the plain
// containers and the XML reader that do the same job:
// - AddLandMarks: 10^6 landmarks added one by one through AddLandMark (no
//   OnLandMarkAction handler, painting suppressed as a host adding many does)
//   against std::vector::push_back of the same records;
// - FindLandMark: the nearest of 10^5 landmarks, against a plain loop over an
//   array of their positions computing the same squared distances; the
//   counter allocs says how many allocations a call makes (none);
// - LoadLandMarks: a file of 10^5 landmarks with every attribute, written by
//   SaveLandmarks, against libxml2's xmlReader (xmlReaderForMemory,
//   xmlTextReaderRead, xmlTextReaderGetAttribute of the same attributes) on
//   the same bytes in memory; bytes_per_second is the file's size.
// Named <case>/<implementation> for scripts/bench.sh.
#include "Nrv_gmcontrol.h"

#include "CountingNew.h" // this program's operator new, for the allocs counter
#include "TempDir.h"

#include <benchmark/benchmark.h>
#include <libxml/xmlreader.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace cartaris;

constexpr int32_t kAddCount = 1000000;
constexpr int32_t kFindCount = 100000;
constexpr int32_t kFileCount = 100000;

double Uniform(uint64_t& s) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return double(s >> 11) * 0x1.0p-53;
}

std::unique_ptr<TGeoMap> QuietMap() {
    auto m = std::make_unique<TGeoMap>(nullptr);
    m->SetSuppressPaint(true);
    return m;
}

// --- Adding ------------------------------------------------------------------

void BM_AddLandMarks_Cartaris(benchmark::State& State) {
    auto map = QuietMap();
    for (auto _ : State) {
        State.PauseTiming();
        map->RemoveAllLandMarks();
        State.ResumeTiming();
        for (int32_t i = 0; i < kAddCount; ++i)
            map->AddLandMark(i * 1e-4, -i * 1e-4, i);
        benchmark::DoNotOptimize(map->NumLandMarks());
    }
    State.SetItemsProcessed(State.iterations() * kAddCount);
}

void BM_AddLandMarks_Vector(benchmark::State& State) {
    const TLandMark def = QuietMap()->LandMarkDefault();
    for (auto _ : State) {
        std::vector<TLandMark> list;
        for (int32_t i = 0; i < kAddCount; ++i) {
            TLandMark lm = def;
            lm.Latitude = i * 1e-4;
            lm.Longitude = -i * 1e-4;
            lm.Altitude = i;
            list.push_back(lm);
        }
        benchmark::DoNotOptimize(list.data());
        State.PauseTiming();
        list = {};
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * kAddCount);
}

// --- Finding -------------------------------------------------------------------

struct TFindSetup {
    std::unique_ptr<TGeoMap> Map = QuietMap();
    std::vector<double> Lat, Long;
    TFindSetup() {
        uint64_t s = 0x9E3779B97F4A7C15ull;
        for (int32_t i = 0; i < kFindCount; ++i) {
            Lat.push_back(Uniform(s) * 180 - 90);
            Long.push_back(Uniform(s) * 360 - 180);
            Map->AddLandMark(Lat.back(), Long.back(), 0);
        }
    }
};

const TFindSetup& FindSetup() {
    static const TFindSetup setup;
    return setup;
}

void BM_FindLandMark_Cartaris(benchmark::State& State) {
    const TFindSetup& f = FindSetup();
    uint64_t s = 12345;
    std::size_t allocations = 0;
    for (auto _ : State) {
        const double lat = Uniform(s) * 180 - 90, lon = Uniform(s) * 360 - 180;
        const std::size_t before = cartaris::testing::AllocationCount;
        benchmark::DoNotOptimize(f.Map->FindLandMark(lat, lon, -1));
        allocations += cartaris::testing::AllocationCount - before;
    }
    State.counters["allocs"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_FindLandMark_PlainLoop(benchmark::State& State) {
    const TFindSetup& f = FindSetup();
    const double* lats = f.Lat.data();
    const double* longs = f.Long.data();
    uint64_t s = 12345;
    for (auto _ : State) {
        const double lat = Uniform(s) * 180 - 90, lon = Uniform(s) * 360 - 180;
        double best = 1e10;
        int32_t found = 0;
        for (int32_t k = 0; k < kFindCount; ++k) {
            const double dy = lats[k] - lat, dx = longs[k] - lon;
            const double d = dy * dy + dx * dx;
            if (d < best) {
                best = d;
                found = k + 1;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}

// --- Loading -------------------------------------------------------------------

struct TFileSetup {
    cartaris::testing::TempDir Dir;
    std::string Path = Dir / "landmarks.xml";
    std::string Bytes;
    TFileSetup() {
        auto map = QuietMap();
        uint64_t s = 0xC0FFEEull;
        for (int32_t i = 0; i < kFileCount; ++i) {
            map->AddLandMark(Uniform(s) * 180 - 90, Uniform(s) * 360 - 180, Uniform(s) * 4000,
                             lmArrowTo, static_cast<uint8_t>(i % 7), "LM" + std::to_string(i),
                             45000 + i / 86400.0, i, 0x123456, 0xFFFFFF, 7, false, 45, 12);
            TLandMark lm = map->GetLandMarkData(i + 1);
            lm.Caption.Text = "Landmark number " + std::to_string(i);
            map->SetLandMarkData(i + 1, lm);
        }
        map->SaveLandmarks(Path, "bench");
        Bytes = cartaris::testing::TempDir::read(Path);
    }
};

const TFileSetup& FileSetup() {
    static const TFileSetup setup;
    return setup;
}

void BM_LoadLandMarks_Cartaris(benchmark::State& State) {
    const TFileSetup& f = FileSetup();
    auto map = QuietMap();
    for (auto _ : State) {
        if (!map->LoadLandMarks(f.Path, "bench") || map->NumLandMarks() != kFileCount)
            State.SkipWithError("the file did not load");
    }
    State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(f.Bytes.size()));
    State.SetItemsProcessed(State.iterations() * kFileCount);
}

void BM_LoadLandMarks_LibXml2Reader(benchmark::State& State) {
    const TFileSetup& f = FileSetup();
    static const char* const names[] = {
        "lat",     "long",    "alti",   "class",  "usertag",  "element",  "size",
        "colorfg", "colorbg", "transp", "dir",    "leng",     "id",       "date",
        "captext", "capsize", "capfnm", "capfst", "capfgcol", "capbgcol", "captransp",
        "capdir",  "capdx",   "capdy",  "caphal", "capval"};
    for (auto _ : State) {
        xmlTextReaderPtr reader = xmlReaderForMemory(
            f.Bytes.data(), static_cast<int>(f.Bytes.size()), nullptr, nullptr, 0);
        int32_t count = 0;
        std::size_t chars = 0;
        while (xmlTextReaderRead(reader) == 1) {
            if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT ||
                !xmlStrEqual(xmlTextReaderConstLocalName(reader),
                             reinterpret_cast<const xmlChar*>("landmark")))
                continue;
            ++count;
            for (const char* name : names) {
                xmlChar* v =
                    xmlTextReaderGetAttribute(reader, reinterpret_cast<const xmlChar*>(name));
                chars += static_cast<std::size_t>(xmlStrlen(v));
                xmlFree(v);
            }
        }
        xmlFreeTextReader(reader);
        benchmark::DoNotOptimize(chars);
        if (count != kFileCount)
            State.SkipWithError("libxml2 did not read every landmark");
    }
    State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(f.Bytes.size()));
    State.SetItemsProcessed(State.iterations() * kFileCount);
}

} // namespace

BENCHMARK(BM_AddLandMarks_Cartaris)->Name("AddLandMarks/cartaris")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddLandMarks_Vector)->Name("AddLandMarks/vector")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindLandMark_Cartaris)->Name("FindLandMark/cartaris")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindLandMark_PlainLoop)->Name("FindLandMark/plainloop")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadLandMarks_Cartaris)->Name("LoadLandMarks/cartaris")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLandMarks_LibXml2Reader)
    ->Name("LoadLandMarks/libxml2")
    ->Unit(benchmark::kMillisecond);
