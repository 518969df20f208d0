// rcgen: turns the package's picture sources (resources/*.txt) into a C++
// source holding their palettes and pixels, so the cursors and glyphs are
// compiled into the package and need no files at run time.
//
//     rcgen <output.cpp> <picture.txt>...
//
// A picture source is a text file:
//
//     # comment lines start with '#' (before the pixels only)
//     cursor CURGEOHAND 32 32      kind (cursor or bitmap), name, width, height
//     hotspot 0 0                  cursors only
//     colour . transparent         one line per pixel character: for a
//     colour # black               cursor transparent, black or white; for a
//     colour o white               bitmap a colour RRGGBB in hexadecimal
//     pixels
//     <height rows of width characters, one per pixel>
//
// A bitmap's palette is its colour lines in order (at most 256). Every fault
// is reported with the file and line, and nothing is written then.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Picture {
    std::string Name;
    bool Cursor = false;
    int Width = 0, Height = 0, HotX = 0, HotY = 0;
    std::vector<uint32_t> Palette; // 0xAARRGGBB
    std::vector<uint8_t> Pixels;   // palette indices, rows top-down
};

class Fault : public std::runtime_error {
public:
    Fault(const std::string& File, int Line, const std::string& What)
        : std::runtime_error(File + ":" + std::to_string(Line) + ": " + What) {}
};

uint32_t ColourValue(const std::string& Text, bool Cursor, const std::string& File, int Line) {
    if (Cursor) {
        if (Text == "transparent")
            return 0x00000000u;
        if (Text == "black")
            return 0xFF000000u;
        if (Text == "white")
            return 0xFFFFFFFFu;
        throw Fault(File, Line, "a cursor is monochrome: transparent, black or white, not " + Text);
    }
    if (Text.size() != 6 || Text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw Fault(File, Line, "colour " + Text + " is not RRGGBB in hexadecimal");
    return 0xFF000000u | static_cast<uint32_t>(std::stoul(Text, nullptr, 16));
}

Picture Read(const std::string& File) {
    std::ifstream in(File);
    if (!in)
        throw std::runtime_error(File + ": cannot open");
    Picture p;
    std::map<char, uint8_t> legend;
    std::string line;
    int n = 0;
    bool head = false, hot = false;
    while (std::getline(in, line)) {
        ++n;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "cursor" || key == "bitmap") {
            if (head)
                throw Fault(File, n, "one picture per file");
            p.Cursor = key == "cursor";
            if (!(words >> p.Name >> p.Width >> p.Height) || p.Width < 1 || p.Height < 1 ||
                p.Width > 256 || p.Height > 256)
                throw Fault(File, n, "expected: " + key + " NAME WIDTH HEIGHT (1..256)");
            head = true;
        } else if (key == "hotspot") {
            if (!(words >> p.HotX >> p.HotY))
                throw Fault(File, n, "expected: hotspot X Y");
            hot = true;
        } else if (key == "colour") {
            std::string ch, value;
            if (!(words >> ch >> value) || ch.size() != 1)
                throw Fault(File, n, "expected: colour CHARACTER VALUE");
            if (legend.count(ch[0]) != 0)
                throw Fault(File, n, std::string("character ") + ch + " is given twice");
            if (p.Palette.size() == 256)
                throw Fault(File, n, "more than 256 colours");
            legend[ch[0]] = static_cast<uint8_t>(p.Palette.size());
            p.Palette.push_back(ColourValue(value, p.Cursor, File, n));
        } else if (key == "pixels") {
            break;
        } else {
            throw Fault(File, n, "unknown line: " + line);
        }
    }
    if (!head)
        throw Fault(File, n, "no cursor or bitmap line before the pixels");
    if (p.Cursor != hot)
        throw Fault(File, n, p.Cursor ? "a cursor needs a hot spot" : "a bitmap has no hot spot");
    if (hot && (p.HotX < 0 || p.HotX >= p.Width || p.HotY < 0 || p.HotY >= p.Height))
        throw Fault(File, n, "the hot spot lies outside the picture");
    for (int row = 0; row < p.Height; ++row) {
        if (!std::getline(in, line))
            throw Fault(File, n, "expected " + std::to_string(p.Height) + " rows of pixels");
        ++n;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (static_cast<int>(line.size()) != p.Width)
            throw Fault(File, n, "a row holds " + std::to_string(p.Width) + " pixels");
        for (char c : line) {
            const auto it = legend.find(c);
            if (it == legend.end())
                throw Fault(File, n, std::string("character ") + c + " has no colour line");
            p.Pixels.push_back(it->second);
        }
    }
    while (std::getline(in, line)) {
        ++n;
        if (line.find_first_not_of(" \t\r") != std::string::npos)
            throw Fault(File, n, "text after the last row of pixels");
    }
    return p;
}

std::string Source(const std::vector<Picture>& Pictures) {
    std::ostringstream out;
    out << "// Generated by tools/rcgen from resources/*.txt; edit those, not this.\n"
           "#include \"Cartaris_resources.h\"\n\n"
           "#include <cstdint>\n\n"
           "namespace cartaris {\n\nnamespace {\n\n";
    char hex[16];
    for (std::size_t k = 0; k < Pictures.size(); ++k) {
        const Picture& p = Pictures[k];
        out << "constexpr uint32_t kPalette" << k << "[] = {";
        for (std::size_t i = 0; i < p.Palette.size(); ++i) {
            std::snprintf(hex, sizeof hex, "0x%08Xu", p.Palette[i]);
            out << (i % 6 == 0 ? "\n    " : " ") << hex << ",";
        }
        out << "\n};\nconstexpr uint8_t kPixels" << k << "[] = {";
        for (std::size_t i = 0; i < p.Pixels.size(); ++i)
            out << (i % static_cast<std::size_t>(p.Width) == 0 ? "\n    " : "")
                << static_cast<int>(p.Pixels[i]) << ",";
        out << "\n};\n\n";
    }
    out << "constexpr TResourceEntry kEntries[] = {\n";
    for (std::size_t k = 0; k < Pictures.size(); ++k) {
        const Picture& p = Pictures[k];
        out << "    {\"" << p.Name << "\", " << (p.Cursor ? "rkCursor" : "rkBitmap") << ", "
            << p.Width << ", " << p.Height << ", {" << p.HotX << ", " << p.HotY << "}, kPalette"
            << k << ", kPixels" << k << "},\n";
    }
    out << "};\n\n} // namespace\n\n"
           "TResourceModule PackageResources() noexcept {\n"
           "    return kEntries;\n}\n\n} // namespace cartaris\n";
    return out.str();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: rcgen <output.cpp> <picture.txt>...\n";
        return 2;
    }
    try {
        std::vector<Picture> pictures;
        std::set<std::string> names;
        for (int i = 2; i < argc; ++i) {
            pictures.push_back(Read(argv[i]));
            if (!names.insert(pictures.back().Name).second)
                throw std::runtime_error(std::string(argv[i]) + ": the name " +
                                         pictures.back().Name + " is taken");
        }
        const std::string text = Source(pictures);
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        if (!(out << text) || !out.flush())
            throw std::runtime_error(std::string(argv[1]) + ": cannot write");
    } catch (const std::exception& e) {
        std::cerr << "rcgen: " << e.what() << "\n";
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
