// Writes basic.xml, the sample symbol repository: one symbol of each element,
// through the library's own writer. From the source tree, with the library
// installed under PREFIX:
//
//   export PKG_CONFIG_PATH=PREFIX/lib/pkgconfig
//   c++ -std=c++20 -o /tmp/make_basic data/symbols/make_basic.cpp $(pkg-config --cflags --libs
//   cartaris) /tmp/make_basic data/symbols/basic.xml
#include <cartaris/Nrv_geomap.h>

#include <cstdio>

using namespace cartaris;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_basic OUTPUT.xml\n");
        return 2;
    }
    struct Entry {
        TLandMarkElement Kind;
        const char* Name;
        int32_t Category;
        TColor Fg, Bg;
        int32_t Size;
        bool Transparent;
        int32_t Direction, Length;
    };
    // Colours are $BBGGRR.
    const Entry entries[] = {
        {lmPlus, "Survey point", 1, clBlack, clYellow, 5, false, 0, 0},
        {lmSquare, "Hut", 2, clMaroon, 0x80C0FF, 5, false, 0, 0},
        {lmTriangle, "Summit", 1, clBlack, 0x3080C0, 7, false, 0, 0},
        {lmCircle, "Spring", 3, clNavy, 0xFFC080, 5, false, 0, 0},
        {lmArrowFrom, "Viewpoint", 4, clGreen, clLime, 6, false, 45, 18},
        {lmArrowTo, "Trailhead", 4, clPurple, clFuchsia, 6, true, 200, 18},
        {lmCrossBox, "Closed road", 5, clBlack, clRed, 6, false, 0, 0},
        {lmSpade, "Ford", 3, clTeal, clAqua, 6, false, 0, 0},
        {lmCross, "Wreck", 5, clRed, clWhite, 5, false, 0, 0},
        {lmUserDef, "Drawn by the host", 9, clBlack, clWhite, 8, true, 0, 0},
    };
    TSymbolRepository repo(nullptr);
    repo.SetNEntries(static_cast<int32_t>(std::size(entries)));
    int32_t ix = 0;
    for (const Entry& e : entries) {
        TSymbol s;
        s.Properties = {e.Kind, e.Size, e.Fg, e.Bg, e.Transparent, e.Direction, e.Length};
        s.Name = e.Name;
        s.Category = e.Category;
        repo.SetValues(++ix, s);
    }
    repo.StoreOnFile(argv[1], "basic");
    return 0;
}
