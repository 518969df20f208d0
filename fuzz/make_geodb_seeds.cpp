// Writes seed inputs for fuzz_geodb_open: small databases made by the
// component itself (each kind of item, BLOBs, a delete, a replace) in the
// harness framing, plus the same files cut or damaged in a few telling ways.
//   make_geodb_seeds OUTDIR
#include "GeoDBHarness.h"

#include "Nrv_geodb.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace cartaris;
namespace fs = std::filesystem;

namespace {

std::array<std::string, fuzz::NumGeoDBFiles> ReadFiles(const std::string& Base) {
    std::array<std::string, fuzz::NumGeoDBFiles> files;
    for (int k = 0; k < fuzz::NumGeoDBFiles; ++k) {
        std::ifstream in(Base + fuzz::GeoDBExtensions[static_cast<std::size_t>(k)],
                         std::ios::binary);
        files[static_cast<std::size_t>(k)].assign(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

void Put(const std::string& Dir, const std::string& Name, const std::vector<uint8_t>& Bytes) {
    std::ofstream(Dir + "/" + Name, std::ios::binary)
        .write(reinterpret_cast<const char*>(Bytes.data()),
               static_cast<std::streamsize>(Bytes.size()));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_geodb_seeds OUTDIR\n");
        return 2;
    }
    const std::string out = argv[1];
    fs::create_directories(out);
    const std::string work = (fs::temp_directory_path() / "cartaris-seeds").string();
    fs::remove_all(work);
    fs::create_directories(work);
    const std::string base = work + "/world";
    {
        TGeoDB db(nullptr);
        db.SetDBName(base);
        db.SetDescription("seed");
        db.AddTown(TgdbName("Bern"), 45000, 1, TSCoords{46.95f, 7.45f}, 540, 2, 3);
        db.AddRiver(TgdbName("Aare"), {{46.5f, 7.0f}, {47.0f, 7.5f}, {47.5f, 8.2f}}, 45000, 0, 0, 0,
                    0, 0, 0, 1, 0);
        db.AddLake(TgdbName("Thun"), {{46.7f, 7.6f}, {46.6f, 7.8f}, {46.7f, 7.9f}}, 45000, 0, 0, 0,
                   0, 0, 558, 1, 0);
        TMetaInfo mi;
        mi.Keywords = "k";
        mi.Caption = "c";
        mi.FilePath = "/x/y.bin";
        const uint8_t bytes[40] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        db.AddBLOB(TgdbName("y.bin"), 45000, 0, 1, 2, 3, 4, 0, 0, 0, mi, bytes, 40);
        db.AddBorder(TgdbName("Empty"), {}, true, 45000, 0, 0, 0, 0, 0, 0, 0, 0);
        db.AddCity(TgdbName("Zurich"), {{47.3f, 8.5f}, {47.4f, 8.6f}}, true, 45000, 0, 0, 0, 0, 0,
                   408, 3, 0);
        db.ReplaceTown(6, TgdbName("Zuerich"), 45000, 0, TSCoords{47.37f, 8.54f}, 408, 3, 0);
        db.DeleteData(2);
    }
    const auto files = ReadFiles(base);
    Put(out, "seed-db", fuzz::FrameGeoDB(0, files));
    Put(out, "seed-db-mutate", fuzz::FrameGeoDB(fuzz::hfMutate, files));
    Put(out, "seed-db-mutate-lazy", fuzz::FrameGeoDB(fuzz::hfMutate | fuzz::hfLazy, files));
    Put(out, "seed-empty", fuzz::FrameGeoDB(fuzz::hfMutate, {}));
    std::array<bool, fuzz::NumGeoDBFiles> absent{};
    absent.fill(true);
    Put(out, "seed-missing", fuzz::FrameGeoDB(fuzz::hfMutate, {}, absent));
    // Damaged copies: a cut summary record, a short data file, indexes of
    // another length.
    auto cut = files;
    cut[0].resize(cut[0].size() - 50);
    Put(out, "seed-cut-summary", fuzz::FrameGeoDB(fuzz::hfMutate, cut));
    auto shortData = files;
    shortData[1].resize(300);
    Put(out, "seed-short-data", fuzz::FrameGeoDB(0, shortData));
    auto shortIx = files;
    shortIx[2].resize(8);
    shortIx[4].clear();
    Put(out, "seed-short-index", fuzz::FrameGeoDB(fuzz::hfMutate, shortIx));
    fs::remove_all(work);
    return 0;
}
