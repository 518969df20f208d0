// Reading back the PDF files of the printer tests with poppler's tools:
// page count and sizes through pdfinfo, pages as pixels through pdftocairo.
// Tests that need them start with REQUIRE_POPPLER().
#pragma once

#include "Plt_graphics.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace cartaris::testing {

inline bool HaveTool(const std::string& Name) {
    return std::system(("command -v " + Name + " >/dev/null 2>&1").c_str()) == 0;
}

// Standard output of a shell command; fails the test when it fails.
inline std::string RunTool(const std::string& Command) {
    std::string out;
    FILE* p = ::popen(Command.c_str(), "r");
    if (p == nullptr) {
        ADD_FAILURE() << "cannot run " << Command;
        return out;
    }
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    EXPECT_EQ(::pclose(p), 0) << Command;
    return out;
}

struct TPdfInfo {
    int Pages = 0;
    std::vector<std::pair<double, double>> Sizes; // points, one per page
};

inline TPdfInfo PdfInfo(const std::string& Path) {
    TPdfInfo info;
    std::istringstream in(RunTool("pdfinfo -f 1 -l 1000 '" + Path + "'"));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Pages:", 0) == 0)
            info.Pages = std::stoi(line.substr(6));
        const auto at = line.find(" size: ");
        if (line.rfind("Page ", 0) == 0 && at != std::string::npos) {
            double w = 0, h = 0;
            if (std::sscanf(line.c_str() + at + 7, "%lf x %lf", &w, &h) == 2)
                info.Sizes.emplace_back(w, h);
        }
    }
    return info;
}

// A page of a PDF rendered at Dpi, as 0xFFRRGGBB words. pdftocairo, not
// pdftoppm: poppler's own renderer smooths images scaled by less than 4
// even when the file asks for none, which blurs every edge by a pixel.
struct TRaster {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;
    uint32_t At(int X, int Y) const { return Pixels[static_cast<std::size_t>(Y) * Width + X]; }
};

inline TRaster Render(const TempDir& Dir, const std::string& Pdf, int Page, int Dpi) {
    const std::string prefix = Dir / "render";
    RunTool("pdftocairo -r " + std::to_string(Dpi) + " -f " + std::to_string(Page) + " -l " +
            std::to_string(Page) + " -singlefile -png '" + Pdf + "' '" + prefix + "'");
    TRaster r;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, (prefix + ".png").c_str())) {
        ADD_FAILURE() << "pdftocairo wrote no PNG";
        return r;
    }
    image.format = PNG_FORMAT_BGRA;
    r.Width = static_cast<int>(image.width);
    r.Height = static_cast<int>(image.height);
    r.Pixels.resize(static_cast<std::size_t>(r.Width) * r.Height);
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, r.Pixels.data(), 0, nullptr));
    return r;
}

// Expects each page of Pdf rendered at Dpi to hold Expected's pixels exactly
// in its top-left corner (a page may be a pixel larger by rounding).
inline void ExpectPagesEqual(const TempDir& Dir, const std::string& Pdf, int Dpi,
                             std::span<const TBitmap> Expected) {
    for (int page = 1; page <= static_cast<int>(Expected.size()); ++page) {
        const TRaster r = Render(Dir, Pdf, page, Dpi);
        const TBitmap& e = Expected[static_cast<std::size_t>(page - 1)];
        ASSERT_GE(r.Width, e.Width());
        ASSERT_GE(r.Height, e.Height());
        int wrong = 0;
        for (int y = 0; y < e.Height(); ++y)
            for (int x = 0; x < e.Width(); ++x)
                wrong += r.At(x, y) != e.ScanLine(y)[x];
        EXPECT_EQ(wrong, 0) << "page " << page;
    }
}

// The names in a folder, to see that a job left no stray file.
inline std::vector<std::string> FolderEntries(const TempDir& Dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Dir.path()))
        names.push_back(e.path().filename().string());
    return names;
}

} // namespace cartaris::testing

#define REQUIRE_POPPLER()                                                                          \
    do {                                                                                           \
        if (!cartaris::testing::HaveTool("pdfinfo") || !cartaris::testing::HaveTool("pdftocairo")) \
            GTEST_SKIP() << "pdfinfo or pdftocairo missing (Debian package poppler-utils)";        \
    } while (false)
