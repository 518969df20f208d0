// Pictures compiled into a library (cursors and button glyphs) and their
// lookup by name, as a program finds the resources of its own module. A
// library publishes its pictures as a TResourceModule; the lookup turns an
// entry into a bitmap or a cursor for the screen's cursor table.
#pragma once

#include "Plt_export.h"
#include "Plt_host.h"
#include "Plt_types.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cartaris {

class TBitmap;

/// A picture that is not in the module, or not of the kind asked for.
class CARTARIS_API EResNotFound : public std::runtime_error {
public:
    explicit EResNotFound(const std::string& Msg) : std::runtime_error(Msg) {}
};

enum TResourceKind : uint8_t { rkBitmap, rkCursor };

/// One picture: Width x Height palette indices, rows top-down. Palette
/// entries are 0xAARRGGBB; a bitmap's alpha is ignored, a cursor uses
/// transparent (0x00000000), black and white only. HotSpot counts for
/// cursors only.
struct TResourceEntry {
    const char* Name;
    TResourceKind Kind;
    int32_t Width;
    int32_t Height;
    TPoint HotSpot;
    std::span<const uint32_t> Palette;
    std::span<const uint8_t> Pixels;
};

/// The pictures of one library.
using TResourceModule = std::span<const TResourceEntry>;

/// Fills Bitmap with the bitmap Name of Module (names compare without regard
/// to the case of ASCII letters): its size, its pixels and pf8bit, the depth
/// of a palette picture. Throws EResNotFound "Resource <Name> not found" when
/// the module has no bitmap of that name, and std::invalid_argument when the
/// entry is malformed (pixel count, palette index); Bitmap is unchanged then.
CARTARIS_API void LoadBitmapResource(TResourceModule Module, std::string_view Name,
                                     TBitmap& Bitmap);

/// The cursor Name of Module, ready for Screen().SetCursors. Throws as
/// LoadBitmapResource when there is no cursor of that name or its entry is
/// malformed (also a hot spot outside the picture).
CARTARIS_API THostCursor LoadCursorResource(TResourceModule Module, std::string_view Name);

} // namespace cartaris
