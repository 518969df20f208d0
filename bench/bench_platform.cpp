// Text input of the platform layer against the standard library: reading
// lines of a calibration-like file, and rounding reals to pixels.
#include "Nrv_streams.h"
#include "Plt_rtl.h"
#include "Plt_textfile.h"
#include "TempDir.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <fstream>
#include <string>

namespace {

using namespace cartaris;

// A file of ~4 MB shaped like a large landmark file, removed at exit.
struct SampleFile {
    testing::TempDir dir;
    std::string path = dir / "landmarks.xml";
    SampleFile() {
        std::ofstream out(path, std::ios::binary);
        out << "<?xml version=\"1.0\"?>\r\n<geomap sig=\"Korvellum\" id=\"bench\">\r\n";
        for (int i = 0; i < 40000; ++i)
            out << "<landmark lat=\"" << 47.0 + i * 1e-5 << "\" long=\"" << 11.0 + i * 1e-5
                << "\" type=\"lmCircle\" size=\"8\" text=\"Landmark " << i
                << "\" color=\"00FF00FF\" />\r\n";
        out << "</geomap>\r\n";
    }
};

const std::string& sampleFile() {
    static const SampleFile file;
    return file.path;
}

void ReadLines_cartaris(benchmark::State& state) {
    std::size_t bytes = 0;
    std::string line;
    for (auto _ : state) {
        TTextFile f;
        f.Assign(sampleFile());
        f.Reset();
        while (!f.Eof()) {
            f.ReadLn(line);
            bytes += line.size();
        }
        f.Close();
    }
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(ReadLines_cartaris)->Name("ReadLines/cartaris")->Unit(benchmark::kMillisecond);

void ReadLines_getline(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::ifstream in(sampleFile(), std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            bytes += line.size();
        }
    }
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(ReadLines_getline)->Name("ReadLines/std_getline")->Unit(benchmark::kMillisecond);

// The tag reader against a plain scan for '<' with std::getline's stream:
// the floor for any reader that looks at every byte once.
void ReadTags_cartaris(benchmark::State& state) {
    constexpr std::array<std::string_view, 3> tags{"landmark", "/geomap", "invalidtag"};
    std::size_t n = 0;
    std::string text, attrs;
    for (auto _ : state) {
        TTextFile f;
        f.Assign(sampleFile());
        f.Reset();
        while (ReadNextTagInTextFile(f, tags, 2, text, attrs) == 0)
            n += attrs.size();
        f.Close();
    }
    benchmark::DoNotOptimize(n);
}
BENCHMARK(ReadTags_cartaris)->Name("ReadTags/cartaris")->Unit(benchmark::kMillisecond);

void ReadTags_istreambuf(benchmark::State& state) {
    std::size_t n = 0;
    for (auto _ : state) {
        std::ifstream in(sampleFile(), std::ios::binary);
        for (std::istreambuf_iterator<char> it(in), end; it != end; ++it)
            n += *it == '<';
    }
    benchmark::DoNotOptimize(n);
}
BENCHMARK(ReadTags_istreambuf)->Name("ReadTags/std_istreambuf")->Unit(benchmark::kMillisecond);

void Round_cartaris(benchmark::State& state) {
    double v = -1e6;
    int64_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            sum += Rnd(v + i * 0.25);
        v += 1.0;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(Round_cartaris)->Name("Round/cartaris");

// std::lrint rounds halves to even under the default rounding mode but does
// not saturate: the same job without the range guard.
void Round_lrint(benchmark::State& state) {
    double v = -1e6;
    int64_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            sum += std::lrint(v + i * 0.25);
        v += 1.0;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(Round_lrint)->Name("Round/std_lrint");

} // namespace
