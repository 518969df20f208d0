// Text engine behind TFont and the canvas's text operations: face resolution
// through our alias table and fontconfig, glyph rendering through FreeType,
// a glyph cache, and antialiased drawing into 32-bit pixel buffers.
//
// Internal to the platform layer; the public face of text is TFont and
// TCanvas in Plt_graphics.h. Everything here is safe to call from any thread
// (one lock guards the engine), although the library draws on one thread.
#pragma once

#include "Plt_types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace cartaris::detail {

/// What a font asks for, in the terms of the framework's logical font.
struct TFontRequest {
    /// Face name as the program gives it ("Arial", "MS Sans Serif", ...).
    std::string Face;
    /// Negative: character height (em) in pixels; positive: cell height
    /// (ascent + descent) in pixels; 0: the default font height (-11, 8 pt).
    int32_t Height = -11;
    /// 1..1000; 600 and above is drawn bold.
    int32_t Weight = 400;
    bool Italic = false;
    /// Only chooses the fallback for an unknown face: Liberation Mono
    /// instead of Liberation Sans.
    bool FixedPitch = false;
    /// Direction of the base line in tenths of a degree, counter-clockwise;
    /// any value, taken modulo 3600.
    int32_t Escapement = 0;
    friend bool operator==(const TFontRequest&, const TFontRequest&) = default;
};

/// Vertical metrics of a font instance in pixels (at the instance's em).
/// Ascent and descent are the face's Windows ascent and descent scaled and
/// rounded up, so glyphs stay inside the cell; a positive requested height
/// is split into exactly that cell instead.
struct TFontMetrics {
    int32_t Em = 0;      ///< character height (pixels per em)
    int32_t Ascent = 0;  ///< base line to the top of the cell
    int32_t Descent = 0; ///< base line to the bottom of the cell
    int32_t Height = 0;  ///< Ascent + Descent: what TextHeight returns
    int32_t InternalLeading = 0;
    /// Decorations as offsets below the base line (negative: above) of the
    /// first row, and thicknesses, all within the cell.
    int32_t UnderlinePos = 0, UnderlineThick = 1;
    int32_t StrikeOutPos = 0, StrikeOutThick = 1;
};

/// How a face name was resolved (for diagnostics and tests).
struct TFaceResolution {
    std::string Requested; ///< the name as asked for
    std::string Family;    ///< the family actually used
    std::string File;      ///< font file path
    bool Aliased = false;  ///< the name went through our alias table
    /// The name is neither in the alias table nor a family installed on the
    /// machine, so the default face (Liberation Sans) stands in for it.
    bool FellBack = false;
};

/// Resolves a face name. Our alias table is consulted first (the usual
/// Windows faces map onto the metric-compatible Liberation families); other
/// names are given to fontconfig and kept only when fontconfig returns that
/// very family. Anything else falls back to Liberation Sans, never to
/// fontconfig's default (which is the much wider DejaVu Sans), or to
/// Liberation Mono for a fixed pitch. An empty File
/// means no usable font file exists on the machine.
TFaceResolution ResolveFace(std::string_view Face, bool Bold, bool Italic, bool FixedPitch = false);

/// A face at one em size, style and rotation, with its glyph cache. Shared:
/// fonts hold it while their description is unchanged.
class TFontInstance;
using TFontInstancePtr = std::shared_ptr<TFontInstance>;

/// The instance for a request; nullptr only when the machine has no usable
/// font file at all (then nothing is drawn and widths are 0).
TFontInstancePtr AcquireFont(const TFontRequest& Request);

/// What a TFont caches of the engine (TFont::FaceCache): the instance for
/// its current description. Dropped by every change but the colour.
struct TFontFace {
    TFontInstancePtr Instance;
};

const TFontMetrics& Metrics(const TFontInstance& Font) noexcept;

/// Advance of a UTF-8 text along its base line in whole pixels (rounded from
/// the fractional pen position; invalid UTF-8 bytes count as U+FFFD). Each
/// character advances by its own width, without kerning or shaping, as the
/// framework's text output does.
int32_t TextAdvance(TFontInstance& Font, std::string_view Utf8);

/// A 32-bit 0xFFRRGGBB pixel buffer and the part of it that may be written.
struct TTextTarget {
    uint32_t* Pixels = nullptr;
    int32_t Width = 0, Height = 0;
    std::ptrdiff_t Stride = 0; ///< in pixels, from one row to the next
    TRect Clip{};              ///< further limited to the buffer
};

/// How a text is drawn.
struct TTextPaint {
    uint32_t TextPixel = 0xFF000000; ///< 0xFFRRGGBB
    bool Opaque = false;             ///< fill the (rotated) cell first
    uint32_t BackPixel = 0xFFFFFFFF;
    bool Underline = false;
    bool StrikeOut = false;
};

/// Draws UTF-8 text with the top left corner of its cell at (X, Y); for a
/// rotated font that corner turns with the text, so the text stays inside
/// the cell rotated about (X, Y). Glyphs are antialiased and blended in the
/// text colour; everything is clipped to the target. Returns the advance in
/// pixels (as TextAdvance).
int32_t DrawText(const TTextTarget& Target, TFontInstance& Font, int32_t X, int32_t Y,
                 std::string_view Utf8, const TTextPaint& Paint);

/// Counters of the process-wide glyph cache.
struct TGlyphCacheStats {
    uint64_t Hits = 0;
    uint64_t Misses = 0;    ///< glyphs rendered by FreeType
    std::size_t Glyphs = 0; ///< glyph images held now
    std::size_t Instances = 0;
};
TGlyphCacheStats GlyphCacheStats();
/// Drops every cached glyph and every instance no font holds; resets the counters.
void ClearGlyphCache();

} // namespace cartaris::detail
