#include "Plt_resources.h"

#include "Plt_graphics.h"

#include <algorithm>
#include <cstddef>

namespace cartaris {

namespace {

bool SameName(std::string_view A, std::string_view B) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return std::equal(A.begin(), A.end(), B.begin(), B.end(),
                      [&](char x, char y) { return upper(x) == upper(y); });
}

// The entry of that name and kind, checked so that reading it stays inside
// its arrays.
const TResourceEntry& Find(TResourceModule Module, std::string_view Name, TResourceKind Kind) {
    const auto it = std::find_if(Module.begin(), Module.end(), [&](const TResourceEntry& e) {
        return e.Kind == Kind && e.Name != nullptr && SameName(e.Name, Name);
    });
    if (it == Module.end())
        throw EResNotFound("Resource " + std::string(Name) + " not found");
    const TResourceEntry& e = *it;
    const bool sized =
        e.Width > 0 && e.Height > 0 &&
        e.Pixels.size() == static_cast<std::size_t>(e.Width) * static_cast<std::size_t>(e.Height);
    const bool indexed = sized && std::all_of(e.Pixels.begin(), e.Pixels.end(),
                                              [&](uint8_t p) { return p < e.Palette.size(); });
    if (!indexed)
        throw std::invalid_argument("Resource " + std::string(Name) + " is malformed");
    return e;
}

} // namespace

void LoadBitmapResource(TResourceModule Module, std::string_view Name, TBitmap& Bitmap) {
    const TResourceEntry& e = Find(Module, Name, rkBitmap);
    TBitmap picture;
    picture.SetSizeForOverwrite(e.Width, e.Height);
    picture.SetPixelFormat(pf8bit);
    uint32_t* out = picture.Bits();
    for (uint8_t p : e.Pixels)
        *out++ = 0xFF000000u | e.Palette[p];
    Bitmap.Swap(picture);
}

THostCursor LoadCursorResource(TResourceModule Module, std::string_view Name) {
    const TResourceEntry& e = Find(Module, Name, rkCursor);
    if (e.HotSpot.X < 0 || e.HotSpot.X >= e.Width || e.HotSpot.Y < 0 || e.HotSpot.Y >= e.Height)
        throw std::invalid_argument("Resource " + std::string(Name) + " is malformed");
    THostCursor c;
    c.Image.Width = e.Width;
    c.Image.Height = e.Height;
    c.Image.Pixels.reserve(e.Pixels.size());
    for (uint8_t p : e.Pixels)
        c.Image.Pixels.push_back(e.Palette[p]);
    c.HotSpot = e.HotSpot;
    return c;
}

} // namespace cartaris
