// Raster graphics of the host framework: colours and pixels, pens, brushes,
// fonts, the canvas with the framework's drawing rules, bitmaps and the
// stretch copy.
//
// Pixels are 32-bit words 0xFFRRGGBB in native byte order, rows top-down and
// contiguous (no padding), whatever pixel format a bitmap declares. That one
// layout is Qt's Format_RGB32, TurboJPEG's TJPF_BGRX and libpng's BGR order
// with a filler byte, so images move between them without conversion. The top
// byte is always 0xFF: a premultiplied target would treat 0x00 as transparent.
//
// The text engine (font resolution, glyph rendering, the TFont members marked
// below) lives in Plt_font.cpp; the image codecs in Plt_imagefiles.h/.cpp.
#pragma once

#include "Plt_classes.h"
#include "Plt_export.h"
#include "Plt_host.h"
#include "Plt_types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace cartaris {

class TStream;
class TBitmap;
class TCanvas;

// ---------------------------------------------------------------------------
// Colours

/// The pixel word of a colour: 0x00BBGGRR becomes 0xFFRRGGBB. Only the low
/// 24 bits of the colour count.
inline constexpr uint32_t ColorToPixel(TColor Color) noexcept {
    return 0xFF000000u | ((Color & 0xFFu) << 16) | (Color & 0xFF00u) | ((Color >> 16) & 0xFFu);
}

/// The colour of a pixel word: 0x??RRGGBB becomes 0x00BBGGRR (the top byte is ignored).
inline constexpr TColor PixelToColor(uint32_t Pixel) noexcept {
    return ((Pixel & 0xFFu) << 16) | (Pixel & 0xFF00u) | ((Pixel >> 16) & 0xFFu);
}

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;

struct TSize {
    int32_t cx = 0;
    int32_t cy = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

/// A graphic that cannot be read or an operation a graphic does not allow.
class CARTARIS_API EInvalidGraphic : public std::runtime_error {
public:
    explicit EInvalidGraphic(const std::string& Msg) : std::runtime_error(Msg) {}
};
/// E.g. "Scan line index out of range".
class CARTARIS_API EInvalidGraphicOperation : public EInvalidGraphic {
public:
    explicit EInvalidGraphicOperation(const std::string& Msg) : EInvalidGraphic(Msg) {}
};

// ---------------------------------------------------------------------------
// Enumerations and constants

/// Declared depth of a bitmap. Pixels are always kept as 32-bit words; the
/// format decides what a saved BMP holds (pf4bit: 4 bit with a palette,
/// everything else: 24 bit).
enum TPixelFormat : uint8_t {
    pfDevice,
    pf1bit,
    pf4bit,
    pf8bit,
    pf15bit,
    pf16bit,
    pf24bit,
    pf32bit,
    pfCustom
};

/// Pen styles. Dash and dot patterns apply to pens of width 1 (wider pens
/// draw solid): psDash 18 on 6 off, psDot 3 on 3 off, psDashDot 9-6-3-6,
/// psDashDotDot 9-3-3-3-3-3. Gaps take the brush colour when the brush is
/// solid and stay untouched when it is clear. psInsideFrame draws as psSolid.
enum TPenStyle : uint8_t {
    psSolid,
    psDash,
    psDot,
    psDashDot,
    psDashDotDot,
    psClear,
    psInsideFrame
};

/// How the pen combines with the pixels below (the 16 binary raster
/// operations; P pen, D destination, bitwise on the 24 colour bits).
enum TPenMode : uint8_t {
    pmBlack,       ///< 0
    pmWhite,       ///< 1
    pmNop,         ///< D
    pmNot,         ///< ~D
    pmCopy,        ///< P
    pmNotCopy,     ///< ~P
    pmMergePenNot, ///< P | ~D
    pmMaskPenNot,  ///< P & ~D
    pmMergeNotPen, ///< ~P | D
    pmMaskNotPen,  ///< ~P & D
    pmMerge,       ///< P | D
    pmNotMerge,    ///< ~(P | D)
    pmMask,        ///< P & D
    pmNotMask,     ///< ~(P & D)
    pmXor,         ///< P ^ D
    pmNotXor       ///< ~(P ^ D)
};

/// bsSolid fills with the brush colour; bsClear fills nothing (and leaves
/// text backgrounds and pen gaps untouched).
enum TBrushStyle : uint8_t { bsSolid, bsClear };

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;

enum TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };

/// A font face name, UTF-8.
using TFontName = std::string;

/// Horizontal alignment of text relative to its anchor.
enum TAlignment : uint8_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

/// Raster operation of CopyRect and StretchBlt (S source, D destination).
using TCopyMode = int32_t;
inline constexpr TCopyMode cmBlackness = 0x00000042;   ///< 0
inline constexpr TCopyMode cmDstInvert = 0x00550009;   ///< ~D
inline constexpr TCopyMode cmMergePaint = 0x00BB0226;  ///< ~S | D
inline constexpr TCopyMode cmNotSrcCopy = 0x00330008;  ///< ~S
inline constexpr TCopyMode cmNotSrcErase = 0x001100A6; ///< ~(S | D)
inline constexpr TCopyMode cmSrcAnd = 0x008800C6;      ///< S & D
inline constexpr TCopyMode cmSrcCopy = 0x00CC0020;     ///< S
inline constexpr TCopyMode cmSrcErase = 0x00440328;    ///< S & ~D
inline constexpr TCopyMode cmSrcInvert = 0x00660046;   ///< S ^ D
inline constexpr TCopyMode cmSrcPaint = 0x00EE0086;    ///< S | D
inline constexpr TCopyMode cmWhiteness = 0x00FF0062;   ///< 1
inline constexpr TCopyMode SRCCOPY = cmSrcCopy;

/// Stretch modes. BLACKONWHITE and WHITEONBLACK scale like COLORONCOLOR.
inline constexpr int32_t BLACKONWHITE = 1;
inline constexpr int32_t WHITEONBLACK = 2;
/// Nearest neighbour: destination pixel i of a span of Dw pixels takes source
/// pixel floor((2i + 1) * Sw / (2 * Dw)) of a span of Sw pixels, i.e. the
/// source pixel under the destination pixel's centre, a centre that falls on
/// a pixel border taking the right (lower) pixel. Integer factors are exact.
inline constexpr int32_t COLORONCOLOR = 3;
/// Area averaging: each destination pixel is the mean of the source area it
/// covers (each colour channel weighted by the covered fraction of every
/// source pixel, rounded to nearest). Magnifying, it equals COLORONCOLOR
/// except at rows and columns that straddle a source pixel border.
inline constexpr int32_t HALFTONE = 4;

/// A font's logical description as the host system keeps it: 92 bytes, the
/// face name in UTF-16. lfHeight < 0 is the em height in pixels, > 0 the cell
/// height; escapement and orientation in tenths of a degree, counter-clockwise.
struct TLogFont {
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0; ///< 400 normal, 700 bold
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 1; ///< 1: the default set
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0; ///< 4: antialiased
    uint8_t lfPitchAndFamily = 0;
    char16_t lfFaceName[32] = {};
};
static_assert(sizeof(TLogFont) == 92, "the logical description is 92 bytes");

/// A font handle: an immutable logical description, shared by the fonts that
/// use it. Empty means "no font".
using HFONT = std::shared_ptr<const TLogFont>;

/// A handle for the description (the system's font creation from a logical
/// description). Never fails.
inline HFONT CreateFontIndirect(const TLogFont& LogFont) {
    return std::make_shared<const TLogFont>(LogFont);
}
/// Copies the handle's description into LogFont; false (LogFont untouched)
/// for an empty handle.
inline bool GetObject(const HFONT& Font, TLogFont& LogFont) {
    if (!Font)
        return false;
    LogFont = *Font;
    return true;
}

using TProgressStage = uint8_t;
inline constexpr TProgressStage psStarting = 0;
inline constexpr TProgressStage psRunning = 1;
inline constexpr TProgressStage psEnding = 2;

/// Progress of a long operation (loading an image): PercentDone 0..100, R the
/// part of the picture that is ready, Msg a short description.
using TProgressEvent =
    std::function<void(TObject* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow,
                       const TRect& R, const std::string& Msg)>;

// ---------------------------------------------------------------------------
// Drawing tools. Every change fires OnChange (when set).

class CARTARIS_API TPen : public TPersistent {
public:
    TColor Color() const noexcept { return FColor; }
    void SetColor(TColor Value);
    /// Pixels; values below 1 become 1.
    int32_t Width() const noexcept { return FWidth; }
    void SetWidth(int32_t Value);
    TPenStyle Style() const noexcept { return FStyle; }
    void SetStyle(TPenStyle Value);
    TPenMode Mode() const noexcept { return FMode; }
    void SetMode(TPenMode Value);

    /// From another TPen: colour, width, style and mode.
    void Assign(const TPersistent& Source) override;

    TNotifyEvent OnChange;

private:
    void Changed();

    TColor FColor = clBlack;
    int32_t FWidth = 1;
    TPenStyle FStyle = psSolid;
    TPenMode FMode = pmCopy;
};

class CARTARIS_API TBrush : public TPersistent {
public:
    TColor Color() const noexcept { return FColor; }
    void SetColor(TColor Value);
    TBrushStyle Style() const noexcept { return FStyle; }
    void SetStyle(TBrushStyle Value);

    /// From another TBrush: colour and style.
    void Assign(const TPersistent& Source) override;

    TNotifyEvent OnChange;

private:
    void Changed();

    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
};

namespace detail {
/// The allocator of pixel rows: memory aligned to a cache line (64 bytes),
/// so that rows of a multiple of 16 pixels start on one, and elements that
/// a container grows by left uninitialised (value-less construction is
/// default initialisation), so that pixels a writer fills anyway are not
/// written twice. Construction with a value is as usual.
template <class T> struct TPixelAllocator {
    using value_type = T;
    static constexpr std::align_val_t Alignment{64};

    TPixelAllocator() = default;
    template <class U> TPixelAllocator(const TPixelAllocator<U>&) noexcept {}

    T* allocate(std::size_t N) {
        if (N > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(::operator new(N * sizeof(T), Alignment));
    }
    // The unsized form: clang offers the sized one only with
    // -fsized-deallocation, which users' builds need not have.
    void deallocate(T* P, std::size_t) noexcept { ::operator delete(P, Alignment); }
    template <class U> void construct(U* P) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(P)) U;
    }
    template <class U, class... A> void construct(U* P, A&&... Args) {
        ::new (static_cast<void*>(P)) U(std::forward<A>(Args)...);
    }
    template <class U> friend bool operator==(const TPixelAllocator&, const TPixelAllocator<U>&) {
        return true;
    }
};

/// The text engine's resolved face and glyph cache key of a font; defined in
/// Plt_font.h. Fonts hold it only as a cache.
struct TFontFace;
} // namespace detail

/// A font: face name, size, style, colour and rotation. Sizes are points at
/// 96 dpi: em = round(Size * 96 / 72) pixels, Height = -em.
///
/// All members not defined here are defined by the text engine (Plt_font.cpp).
class CARTARIS_API TFont : public TPersistent {
public:
    /// "MS Sans Serif", 8 pt, black, no style, no rotation.
    TFont();
    ~TFont() override;
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    /// Face name as the caller gave it (UTF-8); the engine maps it to an
    /// installed face through its alias table and fontconfig.
    const std::string& Name() const noexcept { return FName; }
    void SetName(const std::string& Value);
    /// Points; Size() is derived from Height. SetSize(0) keeps the size.
    int32_t Size() const noexcept;
    void SetSize(int32_t Value);
    /// Pixels: negative is the em height, positive the cell height, 0 the default.
    int32_t Height() const noexcept { return FHeight; }
    void SetHeight(int32_t Value);
    TFontStyles Style() const noexcept { return FStyle; }
    void SetStyle(TFontStyles Value);
    TColor Color() const noexcept { return FColor; }
    void SetColor(TColor Value);
    uint8_t Charset() const noexcept { return FCharset; }
    void SetCharset(uint8_t Value);
    TFontPitch Pitch() const noexcept { return FPitch; }
    void SetPitch(TFontPitch Value);
    /// Rotation of the text's baseline in tenths of a degree, counter-clockwise.
    int32_t Orientation() const noexcept { return FOrientation; }
    void SetOrientation(int32_t Value);

    /// The logical description of the current font (made from the
    /// properties when no handle was set, so it is never empty).
    HFONT Handle() const;
    /// Adopts a description: name, height, weight (>= 600 bold), italic,
    /// underline, strike-out, character set, pitch and escapement (as
    /// Orientation) come from it. An empty handle restores the description
    /// made from the properties. The colour is kept.
    void SetHandle(HFONT Value);

    /// From another TFont: every property, the handle and the colour.
    void Assign(const TPersistent& Source) override;

    TNotifyEvent OnChange;

    /// For the text engine: its cache of the resolved face.
    std::shared_ptr<const detail::TFontFace>& FaceCache() const noexcept { return FFace; }

private:
    void Changed();

    std::string FName = "MS Sans Serif";
    int32_t FHeight = -11;
    TFontStyles FStyle;
    TColor FColor = clBlack;
    uint8_t FCharset = 1;
    TFontPitch FPitch = fpDefault;
    int32_t FOrientation = 0;
    HFONT FHandle; // set by SetHandle; empty while the properties describe the font
    mutable std::shared_ptr<const detail::TFontFace> FFace;
};

namespace detail {
/// Draws UTF-8 text into Bitmap, clipped to Clip (already inside the bitmap),
/// with the font's colour. (X, Y) is the top-left corner of the text's cell
/// box before rotation; the text turns about it by Font.Orientation(). With
/// Opaque the rotated cell box is first filled with Background. Defined in
/// Plt_font.cpp. Never throws for a missing face: the engine's fallback face
/// is used. Returns the text's width, as TextExtent.
int32_t DrawText(TBitmap& Bitmap, const TRect& Clip, const TFont& Font, int32_t X, int32_t Y,
                 std::string_view Utf8, bool Opaque, TColor Background);
/// Width (advance, unrotated) and cell height of UTF-8 text in pixels;
/// defined in Plt_font.cpp. The height does not depend on the text.
TSize TextExtent(const TFont& Font, std::string_view Utf8);
} // namespace detail

// ---------------------------------------------------------------------------

/// Drawing on a bitmap. Every primitive is clipped to the bitmap (and to
/// ClipRect); coordinates may lie anywhere in the int32 range.
///
/// Rules (pixel (x, y) is the unit square whose top-left corner is the
/// integer point (x, y)):
/// - LineTo(B) from the pen position A paints the aliased line from A up to
///   but not including B and moves the pen to B. Along the major axis
///   (|dx| >= |dy|: x) pixel i = 0..n-1 (n = max(|dx|, |dy|)) lies at the
///   minor offset round(i * dminor / n), halves rounded toward the smaller
///   coordinate, so a line and its reverse share all pixels but their ends.
///   A chain of LineTo paints every joint once; XORed twice it restores the
///   picture. Dash patterns run on along a chain and restart at MoveTo. A
///   pen of width w > 1 paints a w x w square (offsets -w/2 .. w-1-w/2)
///   centred on each pixel of the line.
/// - Rectangle(x1, y1, x2, y2) covers x1..x2-1, y1..y2-1: the brush fills it
///   and a pen of width w outlines its outer w pixels. Corners are put in order.
/// - Polygon samples the integer points: it fills pixel (x, y) when the
///   point (x, y), the pixel's top-left corner (not its centre), lies in the
///   alternate (even-odd) interior, points on a left or top edge counting as
///   inside and on a right or bottom edge as outside; then it outlines the
///   closed chain with the pen as LineTo would.
/// - Ellipse(x1, y1, x2, y2) stays within x1..x2-1, y1..y2-1 and touches all
///   four sides: the pixels whose centres lie in the inscribed ellipse (each
///   row at least its centre pixel or pair); the pen outlines the pixels of
///   that set that have a neighbour (left, right, up, down, up to w away)
///   outside it, the brush fills the rest. Ellipse outlines are solid
///   whatever the pen style.
/// - Every pen pixel is painted once per primitive with the pen mode. The pen
///   mode applies to the fills of Rectangle, Polygon and Ellipse and to the
///   gaps of patterned pens as well (pmXor XORs the brush colour into the
///   fill); FillRect, FrameRect and SetPixels copy.
class CARTARIS_API TCanvas : public TPersistent {
public:
    /// A canvas drawing on Bitmap, which must outlive it (a bitmap owns its canvas).
    explicit TCanvas(TBitmap& Bitmap);
    ~TCanvas() override;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TBitmap& Bitmap() const noexcept { return *FBitmap; }

    TPen& Pen() noexcept { return FPen; }
    TBrush& Brush() noexcept { return FBrush; }
    TFont& Font() noexcept { return FFont; }

    TPoint PenPos() const noexcept { return FPenPos; }
    void SetPenPos(TPoint Value) { MoveTo(Value.X, Value.Y); }
    TCopyMode CopyMode() const noexcept { return FCopyMode; }
    void SetCopyMode(TCopyMode Value) noexcept { FCopyMode = Value; }
    /// COLORONCOLOR (default) or HALFTONE; used by CopyRect when the sizes differ.
    int32_t StretchMode() const noexcept { return FStretchMode; }
    void SetStretchMode(int32_t Value) noexcept { FStretchMode = Value; }
    /// Where drawing may happen: the bitmap, limited by SetClipRect.
    TRect ClipRect() const noexcept;
    /// Limits drawing to Value (intersected with the bitmap).
    void SetClipRect(const TRect& Value) noexcept;
    /// Drawing on the whole bitmap again.
    void ResetClipRect() noexcept;

    void MoveTo(int32_t X, int32_t Y);
    void LineTo(int32_t X, int32_t Y);
    /// MoveTo the first point, LineTo the others (no closing line).
    void Polyline(std::span<const TPoint> Points);
    void Polyline(std::initializer_list<TPoint> Points) {
        Polyline(std::span(Points.begin(), Points.size()));
    }
    void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
    /// Fewer than two points draw nothing.
    void Polygon(std::span<const TPoint> Points);
    void Polygon(std::initializer_list<TPoint> Points) {
        Polygon(std::span(Points.begin(), Points.size()));
    }
    void Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    void Ellipse(const TRect& R) { Ellipse(R.Left, R.Top, R.Right, R.Bottom); }
    /// Fills R (right and bottom exclusive) with the brush, ignoring the pen.
    void FillRect(const TRect& R);
    /// Outlines R one pixel wide in the brush colour.
    void FrameRect(const TRect& R);

    /// The pixel's colour; -1 (0xFFFFFFFF) outside the bitmap.
    TColor Pixels(int32_t X, int32_t Y) const;
    /// Sets one pixel (copy, ignoring pen mode); ignored outside the bitmap.
    void SetPixels(int32_t X, int32_t Y, TColor Color);

    /// Writes UTF-8 text with its cell's top-left corner at (X, Y) (turned by
    /// the font's orientation), the cell filled with the brush colour when
    /// the brush is solid. The pen moves to (X + TextWidth, Y).
    void TextOut(int32_t X, int32_t Y, std::string_view Utf8);
    int32_t TextWidth(std::string_view Utf8);
    int32_t TextHeight(std::string_view Utf8);
    TSize TextExtent(std::string_view Utf8);

    /// Copies Source's SourceRect onto Dest of this canvas with CopyMode,
    /// stretching with StretchMode when the sizes differ.
    void CopyRect(const TRect& Dest, const TCanvas& Source, const TRect& SourceRect);
    /// Copies all of Graphic with its top-left corner at (X, Y).
    void Draw(int32_t X, int32_t Y, const TBitmap& Graphic);
    /// Scales all of Graphic onto R with StretchMode.
    void StretchDraw(const TRect& R, const TBitmap& Graphic);

    /// Fires after every drawing operation (a host may show the change).
    TNotifyEvent OnChange;

private:
    void Changed();
    void Stroke(TPoint A, TPoint B);

    TBitmap* FBitmap;
    TPen FPen;
    TBrush FBrush;
    TFont FFont;
    TPoint FPenPos;
    TCopyMode FCopyMode = cmSrcCopy;
    int32_t FStretchMode = COLORONCOLOR;
    TRect FClip;
    bool FClipSet = false;
    int32_t FDashPhase = 0; // position in the pen's dash pattern along a chain
};

// ---------------------------------------------------------------------------

/// A picture in memory. Pixels are 0xFFRRGGBB words, rows top-down with no
/// padding (Width words per row), whatever PixelFormat declares.
class CARTARIS_API TBitmap : public TPersistent {
public:
    /// 0 x 0, pf24bit.
    TBitmap();
    /// Width x Height white pixels; negative sizes become 0.
    TBitmap(int32_t AWidth, int32_t AHeight);
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int32_t Width() const noexcept { return FWidth; }
    int32_t Height() const noexcept { return FHeight; }
    void SetWidth(int32_t Value) { SetSize(Value, FHeight); }
    void SetHeight(int32_t Value) { SetSize(FWidth, Value); }
    /// Resizes keeping the overlapping top-left pixels; new pixels are white.
    /// Negative sizes become 0. Throws std::bad_alloc (EOutOfMemory) when the
    /// picture would not fit in memory or exceeds 2^31 pixels.
    void SetSize(int32_t AWidth, int32_t AHeight);
    /// Resizes for a writer that sets every pixel (a decoder): the picture is
    /// dropped and the pixels are undefined until written, so nothing is
    /// filled or copied. Negative sizes become 0. Throws std::bad_alloc as
    /// SetSize, leaving the bitmap unchanged.
    void SetSizeForOverwrite(int32_t AWidth, int32_t AHeight);
    bool Empty() const noexcept { return FWidth == 0 || FHeight == 0; }

    /// Kept as declared; only saving looks at it. Pixels do not change.
    TPixelFormat PixelFormat() const noexcept { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat Value) noexcept { FPixelFormat = Value; }

    TCanvas& Canvas();

    /// Row Y's Width pixels. Throws EInvalidGraphicOperation "Scan line
    /// index out of range" unless 0 <= Y < Height.
    uint32_t* ScanLine(int32_t Y);
    const uint32_t* ScanLine(int32_t Y) const;
    /// All pixels (Width * Height words), nullptr when empty.
    uint32_t* Bits() noexcept { return FPixels.data(); }
    const uint32_t* Bits() const noexcept { return FPixels.data(); }

    /// From a TBitmap: size, format and pixels. Other sources (a decoded
    /// JPEG image) go through their AssignTo; unknown ones throw EConvertError.
    void Assign(const TPersistent& Source) override;

    /// BMP files and streams (1/4/8/16/24/32 bit, RLE read; 4 or 24 bit
    /// written by PixelFormat). Loading fires OnProgress. Throws EInOutError
    /// with the path and the reason on a missing, damaged or truncated file;
    /// the bitmap is unchanged then.
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName) const;
    void LoadFromStream(TStream& Stream);
    void SaveToStream(TStream& Stream) const;

    /// Exchanges size, pixel format and pixels with Other without copying
    /// them; canvases and events stay with their bitmaps.
    void Swap(TBitmap& Other) noexcept;

    TProgressEvent OnProgress;

private:
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    TPixelFormat FPixelFormat = pf24bit;
    std::vector<uint32_t, detail::TPixelAllocator<uint32_t>> FPixels;
    std::unique_ptr<TCanvas> FCanvas;
};

/// A copy of the bitmap's pixels for the clipboard (Clipboard().SetImage).
CARTARIS_API THostImage BitmapToHostImage(const TBitmap& Bitmap);

/// Copies SrcRect of Src onto DestRect of Dest, scaled with Mode (COLORONCOLOR,
/// HALFTONE; others as COLORONCOLOR) and combined with Rop. Rectangles with
/// no width or height copy nothing. The mapping is that of the whole
/// rectangles; destination pixels outside Dest (or Clip, when given) are not
/// written, and those whose source lies outside Src keep their colour.
CARTARIS_API void StretchBlt(TBitmap& Dest, const TRect& DestRect, const TBitmap& Src,
                             const TRect& SrcRect, int32_t Mode, TCopyMode Rop = cmSrcCopy,
                             const TRect* Clip = nullptr);

} // namespace cartaris
