/*
 * Reads BMP and JPEG pictures into TBitmap and writes BMP, JPEG and PNG. BMP is parsed and written
 * here by hand, while TurboJPEG and libpng handle the compressed formats. Each reader takes the
 * stream's remaining bytes at once through TakeRest and checks the header and size limits before
 * allocating pixels. It then decodes through DecodeInto, so a failure leaves the bitmap empty, and
 * finally sets the stream position after the bytes it used. Progress goes to a TProgressEvent as
 * starting, running by rows and ending. TJPEGImage keeps compressed data, a bitmap or both, and
 * re-encodes lazily in Compress.
 */
#include "Plt_imagefiles.h"

#include "Plt_files.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>

namespace cartaris {

namespace {

// ---------------------------------------------------------------------------
// Common helpers

[[noreturn]] void Fail(const char* Action, const std::string& Path, std::string_view Reason) {
    // Every failure in this file leaves as an EInOutError carrying the action, the stream's path
    // and the reason.
    throw EInOutError(Action, Path, Reason);
}

[[noreturn]] void FailRead(const std::string& Path, std::string_view Reason) {
    Fail("cannot read image", Path, Reason);
}

// Only file streams have a name; for memory and other streams the path in error messages is empty.
std::string StreamPath(TStream& Stream) {
    if (const auto* f = dynamic_cast<const TFileStream*>(&Stream))
        return f->FileName();
    return {};
}

void CheckDimensions(int64_t W, int64_t H, int64_t MaxPixels, const std::string& Path) {
    // W and H are int64, so W * H cannot overflow for 32-bit sizes; each side is checked against
    // kMaxImageSide and the product against the caller's pixel cap.
    if (W > kMaxImageSide || H > kMaxImageSide || W * H > MaxPixels)
        FailRead(Path,
                 "image too large (" + std::to_string(W) + " x " + std::to_string(H) + " pixels)");
}

void Report(const TProgressEvent& Ev, TObject* Sender, TProgressStage Stage, int Percent,
            const TRect& R) {
    // Does nothing when no handler is set.
    if (Ev)
        Ev(Sender, Stage, static_cast<uint8_t>(Percent), false, R, std::string());
}

// Reports psRunning about twenty times over an image's rows.
class TRowProgress {
public:
    TRowProgress(const TProgressEvent& Ev, TObject* Sender, int32_t W, int32_t H)
        : FEv(Ev), FSender(Sender), FW(W), FH(H), FStep(std::max(1, H / 20)) {
        Report(FEv, FSender, psStarting, 0, TRect{});
    }
    void Row(int32_t Done) {
        // Reports only strictly between the first and last row, since 0 and 100 percent come from
        // psStarting and Done. With H = 100, Done = 35 reports 35 percent; Done = 100 is skipped.
        if (FEv && Done % FStep == 0 && Done > 0 && Done < FH)
            Report(FEv, FSender, psRunning, static_cast<int>(int64_t{Done} * 100 / FH),
                   TRect{0, 0, FW, FH});
    }
    void Done() { Report(FEv, FSender, psEnding, 100, TRect{0, 0, FW, FH}); }

private:
    // Held by reference: the event must outlive this object, which lives only inside one decode
    // call.
    const TProgressEvent& FEv;
    TObject* FSender;
    int32_t FW, FH, FStep;
};

// The bytes of a stream from its position to its end: borrowed from a memory
// stream, read into Own otherwise.
struct TStreamBytes {
    // Points either into the memory stream's buffer or into Own.
    const uint8_t* Data = nullptr;
    std::size_t Size = 0;
    // Stream position at the call; readers add the bytes used to it to reposition the stream.
    int64_t Start = 0;
    std::vector<uint8_t> Own;
};

TStreamBytes TakeRest(TStream& Stream) {
    TStreamBytes b;
    b.Start = Stream.Position();
    // Clamped at zero when the position is already past the end.
    const int64_t n = std::max<int64_t>(0, Stream.Size() - b.Start);
    if (auto* m = dynamic_cast<TMemoryStream*>(&Stream)) {
        // No copy for a memory stream: the bytes are read in place from the current position.
        b.Data = m->Memory() + b.Start;
        b.Size = static_cast<std::size_t>(n);
        return b;
    }
    b.Own.resize(static_cast<std::size_t>(n));
    int64_t got = 0;
    while (got < n) { // a system read may deliver less than asked
        const int64_t r = Stream.Read(b.Own.data() + got, n - got);
        // A failed or empty read ends the loop, so a short stream yields fewer bytes, which the
        // decoders then see as truncated data.
        if (r <= 0)
            break;
        got += r;
    }
    // Shrinks the buffer to what was actually read.
    b.Own.resize(static_cast<std::size_t>(got));
    b.Data = b.Own.data();
    b.Size = b.Own.size();
    return b;
}

// Sizes Bmp for a decoder that writes every pixel (nothing is filled first)
// and runs Decode. Should that throw, Bmp is left empty, so that no pixel the
// decoder did not write can be seen.
template <class F> void DecodeInto(TBitmap& Bmp, int32_t W, int32_t H, F&& Decode) {
    // Sizing without filling saves a pass over large pictures, which is why each decoder must
    // write every pixel or leave through the catch below.
    Bmp.SetSizeForOverwrite(W, H);
    try {
        Decode();
    } catch (...) {
        // Swapping with a fresh bitmap drops the partly written pixels rather than keeping them.
        TBitmap empty;
        Bmp.Swap(empty);
        throw;
    }
}

// Builds an opaque 0xAARRGGBB word; callers pass channels already in 0..255.
inline uint32_t Opaque(uint32_t R, uint32_t G, uint32_t B) noexcept {
    return 0xFF000000u | (R << 16) | (G << 8) | B;
}

// ---------------------------------------------------------------------------
// BMP reading

inline uint16_t U16(const uint8_t* p) noexcept {
    // Little-endian reads, the byte order of every BMP field; callers check the bounds first.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t U32(const uint8_t* p) noexcept {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Compression codes of the BMP info header; only these five are recognised.
enum : uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6 };

// One channel of a bitfield pixel, scaled to 0..255.
struct TChannel {
    uint32_t Mask = 0;
    int Shift = 0;
    uint64_t Max = 0; // largest value after shifting

    // Shift moves the mask's lowest set bit to bit 0: the 5-5-5 green mask 0x03E0 gives Shift 5
    // and Max 31.
    explicit TChannel(uint32_t M = 0) : Mask(M) {
        if (M != 0) {
            Shift = std::countr_zero(M);
            Max = M >> Shift; // not contiguous: scaled by its span, still within 0..255
        }
    }
    uint32_t operator()(uint32_t Px) const noexcept {
        // A zero mask gives channel value 0.
        if (Max == 0)
            return 0;
        const uint64_t v = (Px & Mask) >> Shift;
        // Rounds to nearest: value 16 with Max 31 gives (16 * 255 + 15) / 31 = 132.
        return static_cast<uint32_t>((v * 255 + Max / 2) / Max);
    }
};

// Height is made non-negative during parsing, with TopDown keeping the sign. Palette always has
// 256 slots, so any 8-bit index stays in range.
struct TBmpInfo {
    int64_t Width = 0, Height = 0;
    bool TopDown = false;
    uint32_t Bpp = 0, Compression = 0;
    uint32_t Masks[3] = {0, 0, 0};
    std::array<uint32_t, 256> Palette{};
    uint32_t PaletteSize = 0;
    uint64_t PixelOffset = 0;
};

// The declared format that matches the file; only pf4bit changes how the
// bitmap is saved again.
TPixelFormat FormatOfFile(const TBmpInfo& I) {
    switch (I.Bpp) {
    case 1:
        return pf1bit;
    case 4:
        return pf4bit;
    case 8:
        return pf8bit;
    case 16:
        // A green mask of 0x07E0 (six bits) marks 5-6-5; any other 16-bit mask set is labelled
        // 5-5-5.
        return I.Masks[1] == 0x07E0 ? pf16bit : pf15bit;
    case 32:
        return pf32bit;
    default:
        // After ParseBmpHeader's depth check, only 24 bit reaches this default.
        return pf24bit;
    }
}

TBmpInfo ParseBmpHeader(const uint8_t* D, std::size_t N, const std::string& Path,
                        int64_t MaxPixels) {
    // The 14-byte file header is followed by the info header, whose size at offset 14 selects the
    // layout.
    if (N < 2 || D[0] != 'B' || D[1] != 'M')
        FailRead(Path, "not a BMP file");
    if (N < 18)
        FailRead(Path, "truncated BMP header");
    TBmpInfo I;
    // Offset of the pixel data from the start of the file.
    const uint32_t off = U32(D + 10);
    const uint32_t hs = U32(D + 14);
    // Size 12 is the core header with 16-bit sizes; sizes from 16 to 1024 use the newer layout,
    // reading only the fields the size covers.
    if (hs != 12 && (hs < 16 || hs > 1024))
        FailRead(Path, "unsupported BMP header size " + std::to_string(hs));
    if (14 + uint64_t{hs} > N)
        FailRead(Path, "truncated BMP header");
    const uint8_t* h = D + 14;
    // used is the declared colour count, entry the bytes per palette entry (3 in core headers, 4
    // otherwise), palOff where masks or palette begin.
    uint32_t used = 0;
    uint32_t entry = 4;
    uint64_t palOff = 14 + uint64_t{hs};
    if (hs == 12) {
        I.Width = U16(h + 4);
        I.Height = U16(h + 6);
        I.Bpp = U16(h + 10);
        entry = 3;
    } else {
        // Cast through int32 so a negative (top-down) height keeps its sign in the int64 field.
        I.Width = static_cast<int32_t>(U32(h + 4));
        I.Height = static_cast<int32_t>(U32(h + 8));
        I.Bpp = U16(h + 14);
        // Headers shorter than 20 bytes have no compression field and count as uncompressed.
        I.Compression = hs >= 20 ? U32(h + 16) : kBiRgb;
        used = hs >= 36 ? U32(h + 32) : 0;
        if (I.Compression == kBiBitfields || I.Compression == kBiAlphaBitfields) {
            if (hs >= 52) {
                I.Masks[0] = U32(h + 40);
                I.Masks[1] = U32(h + 44);
                I.Masks[2] = U32(h + 48);
            } else {
                // The masks follow a short header, before the palette.
                const uint64_t n = I.Compression == kBiAlphaBitfields ? 16 : 12;
                // Twelve bytes hold three masks, sixteen when an alpha mask follows; the alpha
                // mask is skipped, not read.
                if (palOff + n > N)
                    FailRead(Path, "truncated BMP header");
                for (int c = 0; c < 3; ++c)
                    I.Masks[c] = U32(D + palOff + 4 * c);
                palOff += n;
            }
        }
    }
    if (I.Height < 0) {
        I.TopDown = true;
        I.Height = -I.Height; // int64: INT32_MIN negates safely
    }
    // Unlike the height, a negative width has no meaning and is refused.
    if (I.Width < 0)
        FailRead(Path, "invalid BMP width " + std::to_string(I.Width));
    // Checked here, before any pixel memory is requested.
    CheckDimensions(I.Width, I.Height, MaxPixels, Path);

    if (I.Bpp != 1 && I.Bpp != 4 && I.Bpp != 8 && I.Bpp != 16 && I.Bpp != 24 && I.Bpp != 32)
        FailRead(Path, "unsupported BMP depth " + std::to_string(I.Bpp));
    // RLE8 only at 8 bit, RLE4 only at 4 bit, bitfields only at 16 or 32 bit.
    const bool ok = I.Compression == kBiRgb || (I.Compression == kBiRle8 && I.Bpp == 8) ||
                    (I.Compression == kBiRle4 && I.Bpp == 4) ||
                    ((I.Compression == kBiBitfields || I.Compression == kBiAlphaBitfields) &&
                     (I.Bpp == 16 || I.Bpp == 32));
    if (!ok)
        FailRead(Path, "unsupported BMP compression " + std::to_string(I.Compression) + " at " +
                           std::to_string(I.Bpp) + " bit");
    // Uncompressed 16-bit pixels are 5-5-5, so default masks are set and decoded like bitfields.
    if (I.Compression == kBiRgb && I.Bpp == 16) {
        I.Masks[0] = 0x7C00;
        I.Masks[1] = 0x03E0;
        I.Masks[2] = 0x001F;
    }

    if (I.Bpp <= 8) {
        // A zero colour count means the full 2^Bpp; a larger one is capped there, so 300 at 8 bit
        // gives 256.
        uint64_t n = used == 0 ? (1u << I.Bpp) : std::min<uint64_t>(used, 1u << I.Bpp);
        if (off > palOff) // writers that leave out unused entries say so only by the offset
            n = std::min<uint64_t>(n, (off - palOff) / entry);
        // With core 3-byte entries, 256 colours need 768 bytes after the header.
        if (palOff + n * entry > N)
            FailRead(Path, "truncated BMP palette");
        I.PaletteSize = static_cast<uint32_t>(n);
        // Entries past n stay opaque black, so an out-of-range index in the pixels still reads a
        // defined colour.
        I.Palette.fill(0xFF000000u);
        for (uint32_t k = 0; k < n; ++k) {
            const uint8_t* e = D + palOff + uint64_t{k} * entry;
            // Entries are stored blue, green, red, then an unused byte in 4-byte entries.
            I.Palette[k] = Opaque(e[2], e[1], e[0]);
        }
        palOff += n * entry;
    }
    // A zero offset (some old writers) means the pixels follow the palette.
    I.PixelOffset = off != 0 ? off : palOff;
    // Only the start is checked here; rows are checked by CheckRowsPresent or, for RLE, while
    // decoding.
    if (I.PixelOffset > N)
        FailRead(Path, "truncated BMP file: pixel data missing");
    return I;
}

// Checked before the bitmap is allocated, so that a few forged bytes cannot
// demand a large picture. The last row need not carry its padding.
void CheckRowsPresent(std::size_t N, const TBmpInfo& I, const std::string& Path) {
    // Rows are padded to 4 bytes: 3 pixels at 24 bit are 9 bytes in a 12-byte stride, so Height -
    // 1 full strides plus 9 bytes must be present.
    const uint64_t rowBytes = (uint64_t(I.Width) * I.Bpp + 7) / 8;
    const uint64_t stride = (uint64_t(I.Width) * I.Bpp + 31) / 32 * 4;
    if (I.Height > 0 && I.PixelOffset + stride * uint64_t(I.Height - 1) + rowBytes > N)
        FailRead(Path, "truncated BMP file: pixel data cut short");
}

void DecodeBmpRows(const uint8_t* D, std::size_t N, const TBmpInfo& I, TBitmap& Bmp,
                   TRowProgress& Prog, std::size_t& End) {
    const int32_t w = static_cast<int32_t>(I.Width);
    const int32_t h = static_cast<int32_t>(I.Height);
    const uint64_t stride = (uint64_t(w) * I.Bpp + 31) / 32 * 4;
    // End is where the last padded row ends, capped at N, since the last row may lack its padding.
    End = static_cast<std::size_t>(std::min<uint64_t>(N, I.PixelOffset + stride * uint64_t(h)));

    const TChannel R(I.Masks[0]), G(I.Masks[1]), B(I.Masks[2]);
    // Standard masks at 32 bit take a byte-wise path; in both paths the fourth byte is ignored, so
    // alpha is not kept.
    const bool plain32 =
        I.Bpp == 32 && (I.Compression == kBiRgb ||
                        (I.Masks[0] == 0xFF0000 && I.Masks[1] == 0xFF00 && I.Masks[2] == 0xFF));
    const uint32_t* pal = I.Palette.data();
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = D + I.PixelOffset + stride * uint64_t(y);
        // Bottom-up files store the last picture row first.
        uint32_t* d = Bmp.ScanLine(I.TopDown ? y : h - 1 - y);
        switch (I.Bpp) {
        case 1:
            // At 1 bit the most significant bit is the leftmost pixel.
            for (int32_t x = 0; x < w; ++x)
                d[x] = pal[(s[x >> 3] >> (7 - (x & 7))) & 1];
            break;
        case 4:
            // At 4 bit the high nibble holds the even pixel.
            for (int32_t x = 0; x < w; ++x)
                d[x] = pal[(x & 1) ? (s[x >> 1] & 15) : (s[x >> 1] >> 4)];
            break;
        case 8:
            for (int32_t x = 0; x < w; ++x)
                d[x] = pal[s[x]];
            break;
        case 16:
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t px = U16(s + 2 * x);
                d[x] = Opaque(R(px), G(px), B(px));
            }
            break;
        case 24:
            for (int32_t x = 0; x < w; ++x, s += 3)
                d[x] = Opaque(s[2], s[1], s[0]);
            break;
        default: // 32
            if (plain32) {
                for (int32_t x = 0; x < w; ++x, s += 4)
                    d[x] = Opaque(s[2], s[1], s[0]);
            } else {
                for (int32_t x = 0; x < w; ++x) {
                    const uint32_t px = U32(s + 4 * x);
                    d[x] = Opaque(R(px), G(px), B(px));
                }
            }
            break;
        }
        Prog.Row(y + 1);
    }
}

void DecodeBmpRle(const uint8_t* D, std::size_t N, const TBmpInfo& I, const std::string& Path,
                  TBitmap& Bmp, TRowProgress& Prog, std::size_t& End) {
    const int64_t w = I.Width;
    const int64_t h = I.Height;
    const bool rle8 = I.Compression == kBiRle8;
    // Deltas and early line ends may skip pixels, so every row is first filled with palette entry
    // 0.
    for (int64_t y = 0; y < h; ++y)
        std::fill_n(Bmp.ScanLine(static_cast<int32_t>(y)), w, I.Palette[0]);

    auto row = [&](int64_t y) {
        return Bmp.ScanLine(static_cast<int32_t>(I.TopDown ? y : h - 1 - y));
    };
    // x may run past w; writes are clamped, so a run crossing the right edge is cut off, not
    // wrapped.
    int64_t x = 0, y = 0;
    uint64_t p = I.PixelOffset;
    uint32_t* d = h > 0 ? row(0) : nullptr;
    // Moves down n rows; d becomes nullptr past the last row, where the loop condition y < h stops
    // before it is used.
    auto nextRows = [&](int64_t n) {
        y += n;
        Prog.Row(static_cast<int32_t>(std::min(y, h)));
        d = y < h ? row(y) : nullptr;
    };
    while (y < h) {
        if (p + 2 > N)
            FailRead(Path, "truncated BMP file: RLE data cut short");
        const uint32_t count = D[p], val = D[p + 1];
        p += 2;
        if (count > 0) { // a run of one index (RLE8) or two alternating ones (RLE4)
            // n is the part of the run that fits in the row: with w = 10, x = 8 and count 5, two
            // pixels are written and x becomes 13.
            const int64_t n = std::min<int64_t>(count, w - std::min(x, w));
            for (int64_t i = 0; i < n; ++i)
                d[x + i] = I.Palette[rle8 ? val : ((i & 1) ? (val & 15) : (val >> 4))];
            x += count;
        } else if (val == 0) { // end of line
            x = 0;
            nextRows(1);
        } else if (val == 1) { // end of bitmap
            break;
        } else if (val == 2) { // delta
            if (p + 2 > N)
                FailRead(Path, "truncated BMP file: RLE data cut short");
            // A delta moves right by its first byte and down by its second.
            x += D[p];
            const uint32_t dy = D[p + 1];
            p += 2;
            if (dy > 0)
                nextRows(dy);
        } else { // absolute run of val indices, padded to a 16-bit boundary
            // In RLE4 two indices share a byte, so 5 indices take 3 bytes; the run is padded to
            // even length, so 3 bytes advance p by 4.
            const uint64_t bytes = rle8 ? val : (val + 1) / 2;
            if (p + bytes > N)
                FailRead(Path, "truncated BMP file: RLE data cut short");
            const int64_t n = std::min<int64_t>(val, w - std::min(x, w));
            const uint8_t* s = D + p;
            for (int64_t i = 0; i < n; ++i)
                d[x + i] = I.Palette[rle8 ? s[i] : ((i & 1) ? (s[i >> 1] & 15) : (s[i >> 1] >> 4))];
            x += val;
            p += bytes + (bytes & 1);
        }
    }
    // End is the byte after the last code read, which places the stream just after the picture.
    End = static_cast<std::size_t>(std::min<uint64_t>(p, N));
}

// ---------------------------------------------------------------------------
// BMP writing

void Put16(std::vector<uint8_t>& B, std::size_t At, uint32_t V) {
    // Little-endian store at a position the caller has already sized the buffer for.
    B[At] = static_cast<uint8_t>(V);
    B[At + 1] = static_cast<uint8_t>(V >> 8);
}
void Put32(std::vector<uint8_t>& B, std::size_t At, uint32_t V) {
    for (int i = 0; i < 4; ++i)
        B[At + i] = static_cast<uint8_t>(V >> (8 * i));
}

// ---------------------------------------------------------------------------
// TurboJPEG

struct TTjHandle {
    // Owns a TurboJPEG handle and destroys it on scope exit, including when FailRead throws. H may
    // be set after construction, as ReadJpegHeader does.
    tjhandle H;
    explicit TTjHandle(tjhandle AH) : H(AH) {}
    ~TTjHandle() {
        if (H != nullptr)
            tjDestroy(H);
    }
    TTjHandle(const TTjHandle&) = delete;
    TTjHandle& operator=(const TTjHandle&) = delete;
};

std::string TjError(tjhandle H) {
    return tjGetErrorStr2(H);
}

struct TJpegHeader {
    int Width = 0, Height = 0, Colorspace = 0;
};

// Starts a decoder in Tj and reads the header, refusing data that is not a
// JPEG and sizes beyond the limits before anything is allocated for pixels.
TJpegHeader ReadJpegHeader(TTjHandle& Tj, const uint8_t* Data, std::size_t Size,
                           const std::string& Path, int64_t MaxPixels) {
    // A JPEG starts with the SOI marker bytes FF D8.
    if (Size < 3 || Data[0] != 0xFF || Data[1] != 0xD8)
        FailRead(Path, "not a JPEG file");
    Tj.H = tjInitDecompress();
    if (Tj.H == nullptr)
        FailRead(Path, "cannot start the JPEG decoder");
    TJpegHeader hd;
    int subsamp = 0;
    // Only the header is parsed here; the subsampling is read but not used.
    if (tjDecompressHeader3(Tj.H, Data, static_cast<unsigned long>(Size), &hd.Width, &hd.Height,
                            &subsamp, &hd.Colorspace) != 0)
        FailRead(Path, "damaged JPEG file: " + TjError(Tj.H));
    if (hd.Width <= 0 || hd.Height <= 0)
        FailRead(Path, "damaged JPEG file: no image size");
    CheckDimensions(hd.Width, hd.Height, MaxPixels, Path);
    return hd;
}

} // namespace

// ---------------------------------------------------------------------------

namespace detail {

// The whole file must be in Data. Consumed, when given, receives how many bytes the picture used,
// so a reader can leave the stream just after it.
void DecodeBmp(const uint8_t* Data, std::size_t Size, const std::string& Path, TBitmap& Bitmap,
               const TProgressEvent& OnProgress, TObject* Sender, int64_t MaxPixels,
               std::size_t* Consumed) {
    const TBmpInfo info = ParseBmpHeader(Data, Size, Path, MaxPixels);
    const auto w = static_cast<int32_t>(info.Width);
    const auto h = static_cast<int32_t>(info.Height);
    const bool rle = info.Compression == kBiRle8 || info.Compression == kBiRle4;
    // Only uncompressed data has a length known in advance; RLE data is checked code by code while
    // decoding.
    if (!rle)
        CheckRowsPresent(Size, info, Path);
    std::size_t end = 0;
    DecodeInto(Bitmap, w, h, [&] {
        Bitmap.SetPixelFormat(FormatOfFile(info));
        TRowProgress prog(OnProgress, Sender, w, h);
        if (rle)
            DecodeBmpRle(Data, Size, info, Path, Bitmap, prog, end);
        else
            DecodeBmpRows(Data, Size, info, Bitmap, prog, end);
        // Reached only when every row decoded; a throw skips the psEnding report.
        prog.Done();
    });
    if (Consumed != nullptr)
        *Consumed = end;
}

void DecodeJpeg(const uint8_t* Data, std::size_t Size, const std::string& Path, TBitmap& Bitmap,
                const TProgressEvent& OnProgress, TObject* Sender, int64_t MaxPixels) {
    // Starts without a handle; ReadJpegHeader creates the decoder, and the destructor frees it on
    // any exit.
    TTjHandle tj(nullptr);
    const TJpegHeader hd = ReadJpegHeader(tj, Data, Size, Path, MaxPixels);
    const int w = hd.Width, h = hd.Height;
    Report(OnProgress, Sender, psStarting, 0, TRect{});
    DecodeInto(Bitmap, w, h, [&] {
        Bitmap.SetPixelFormat(pf24bit);
        // Rows are contiguous 0xFFRRGGBB words, which is TJPF_BGRX with the X
        // byte set to 0xFF by the library: it decodes straight into the bitmap.
        const bool cmyk = hd.Colorspace == TJCS_CMYK || hd.Colorspace == TJCS_YCCK;
        // CMYK and YCCK cannot decode to BGRX, so they go to a separate 4-byte-per-pixel buffer
        // and are converted below.
        std::vector<uint8_t> tmp;
        if (cmyk)
            tmp.resize(static_cast<std::size_t>(w) * 4 * static_cast<std::size_t>(h));
        uint8_t* dst = cmyk ? tmp.data() : reinterpret_cast<uint8_t*>(Bitmap.Bits());
        const int format = cmyk ? TJPF_CMYK : TJPF_BGRX;
        // The pitch w * 4 matches the bitmap only because its rows are contiguous;
        // TJFLAG_LIMITSCANS makes the library refuse progressive files with too many scans.
        auto decode = [&](int Flags) {
            return tjDecompress2(tj.H, Data, static_cast<unsigned long>(Size), dst, w, w * 4, h,
                                 format, Flags | TJFLAG_LIMITSCANS) == 0;
        };
        // The only warning after which every pixel still came from the file.
        auto harmless = [&] {
            return tjGetErrorCode(tj.H) == TJERR_WARNING &&
                   TjError(tj.H).find("extraneous bytes before marker") != std::string::npos;
        };
        // Stopping at the first warning keeps a truncated file from having the
        // library fill the rows it lacks, all of which the bitmap would commit
        // to memory: a few hundred bytes may declare a picture of 400 MiB. The
        // harmless warning is rare; such a file is decoded once more to its end.
        if (!decode(TJFLAG_STOPONWARNING) && !(harmless() && (decode(0) || harmless())))
            FailRead(Path, "damaged JPEG file: " + TjError(tj.H));
        // Each channel is C * K / 255 rounded: C = 200 and K = 128 give (25600 + 127) / 255 = 100.
        if (cmyk) {
            // Inverted CMYK as stored by the usual writers: channel = C*K/255.
            for (int y = 0; y < h; ++y) {
                const uint8_t* s = tmp.data() + static_cast<std::size_t>(y) * w * 4;
                uint32_t* d = Bitmap.ScanLine(y);
                for (int x = 0; x < w; ++x, s += 4)
                    d[x] = Opaque((s[0] * s[3] + 127u) / 255u, (s[1] * s[3] + 127u) / 255u,
                                  (s[2] * s[3] + 127u) / 255u);
            }
        }
    });
    Report(OnProgress, Sender, psEnding, 100, TRect{0, 0, w, h});
}

// Picks the entry with the smallest squared RGB distance, ignoring alpha; ties keep the lower
// index, since only a strictly smaller distance wins.
uint8_t NearestVga16(uint32_t Pixel) noexcept {
    const int r = (Pixel >> 16) & 0xFF, g = (Pixel >> 8) & 0xFF, b = Pixel & 0xFF;
    int best = 0;
    int bestD = std::numeric_limits<int>::max();
    for (int i = 0; i < 16; ++i) {
        const uint32_t c = Vga16Palette[i];
        const int dr = r - static_cast<int>((c >> 16) & 0xFF);
        const int dg = g - static_cast<int>((c >> 8) & 0xFF);
        const int db = b - static_cast<int>(c & 0xFF);
        const int dist = dr * dr + dg * dg + db * db;
        if (dist < bestD) {
            bestD = dist;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

} // namespace detail

// ---------------------------------------------------------------------------

void ReadBmp(TStream& Stream, TBitmap& Bitmap, const TProgressEvent& OnProgress) {
    // The stream ends up after the picture rather than at its end, so data following a BMP stays
    // readable.
    const TStreamBytes b = TakeRest(Stream);
    std::size_t used = 0;
    detail::DecodeBmp(b.Data, b.Size, StreamPath(Stream), Bitmap, OnProgress, &Bitmap,
                      kMaxImagePixels, &used);
    Stream.SetPosition(b.Start + static_cast<int64_t>(used));
}

// Writes 24 bit, or 4 bit mapped to the 16-colour table when the bitmap's format is pf4bit. The
// whole file is built in memory and written at once.
void WriteBmp(TStream& Stream, const TBitmap& Bitmap) {
    const TBitmap& bmp = Bitmap;
    const int32_t w = bmp.Width(), h = bmp.Height();
    const bool four = bmp.PixelFormat() == pf4bit;
    const uint32_t bpp = four ? 4 : 24;
    // With w = 5, 24 bit gives 15 bytes rounded up to a stride of 16; 4 bit gives 20 bits, so a
    // stride of 4.
    const uint64_t stride = (uint64_t(w) * bpp + 31) / 32 * 4;
    const uint32_t palBytes = four ? 64 : 0;
    // A 14-byte file header, a 40-byte info header, then sixteen 4-byte palette entries when
    // writing 4 bit.
    const uint64_t off = 14 + 40 + palBytes;
    const uint64_t total = off + stride * uint64_t(h);
    // BMP sizes are 32-bit fields; a larger file is refused before anything is allocated.
    if (total > std::numeric_limits<uint32_t>::max())
        throw EInOutError("cannot write BMP", StreamPath(Stream), "image too large for BMP");
    std::vector<uint8_t> f(static_cast<std::size_t>(total), 0);
    f[0] = 'B';
    f[1] = 'M';
    Put32(f, 2, static_cast<uint32_t>(total));
    Put32(f, 10, static_cast<uint32_t>(off));
    Put32(f, 14, 40);
    Put32(f, 18, static_cast<uint32_t>(w));
    // A positive height marks bottom-up rows, matching the loop's h - 1 - y.
    Put32(f, 22, static_cast<uint32_t>(h));
    Put16(f, 26, 1);
    Put16(f, 28, bpp);
    Put32(f, 34, static_cast<uint32_t>(stride * uint64_t(h)));
    if (four) {
        // Colours-used field: all 16 entries.
        Put32(f, 46, 16);
        for (int i = 0; i < 16; ++i)
            Put32(f, 54 + 4 * i, Vga16Palette[i]);
    }
    for (int32_t y = 0; y < h; ++y) {
        const uint32_t* s = bmp.ScanLine(h - 1 - y);
        uint8_t* d = f.data() + off + stride * uint64_t(y);
        if (four) {
            // Map images repeat colours in runs: remember the last answer.
            uint32_t last = 0xFFFFFFFFu; // never a masked pixel
            uint8_t lastIdx = 0;
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t px = s[x] & 0xFFFFFF;
                if (px != last) {
                    last = px;
                    lastIdx = detail::NearestVga16(px);
                }
                // The buffer starts zeroed, so OR places the even pixel in the high nibble and the
                // odd one in the low.
                d[x >> 1] |= (x & 1) ? lastIdx : static_cast<uint8_t>(lastIdx << 4);
            }
        } else {
            for (int32_t x = 0; x < w; ++x, d += 3) {
                const uint32_t px = s[x];
                // The low byte of 0xAARRGGBB is blue, so bytes go out blue, green, red as BMP
                // stores them.
                d[0] = static_cast<uint8_t>(px);
                d[1] = static_cast<uint8_t>(px >> 8);
                d[2] = static_cast<uint8_t>(px >> 16);
            }
        }
    }
    Stream.WriteBuffer(f.data(), static_cast<int64_t>(f.size()));
}

// Unlike ReadBmp, this moves the stream to its end, since the whole rest is handed to the decoder.
void ReadJpeg(TStream& Stream, TBitmap& Bitmap, const TProgressEvent& OnProgress) {
    const TStreamBytes b = TakeRest(Stream);
    detail::DecodeJpeg(b.Data, b.Size, StreamPath(Stream), Bitmap, OnProgress, &Bitmap);
    Stream.SetPosition(b.Start + static_cast<int64_t>(b.Size));
}

namespace {

// Encodes with no chroma subsampling (4:4:4) and quality clamped into 1..100; the library's buffer
// is copied into a vector and freed on both paths.
std::vector<uint8_t> EncodeJpeg(const TBitmap& Bitmap, int32_t Quality, const std::string& Path,
                                const TProgressEvent& OnProgress, TObject* Sender) {
    const int32_t w = Bitmap.Width(), h = Bitmap.Height();
    if (w <= 0 || h <= 0)
        Fail("cannot write JPEG", Path, "the image is empty");
    Report(OnProgress, Sender, psStarting, 0, TRect{});
    TTjHandle tj(tjInitCompress());
    if (tj.H == nullptr)
        Fail("cannot write JPEG", Path, "cannot start the JPEG encoder");
    // As in decoding, BGRX words in contiguous rows with pitch w * 4.
    const auto* src = reinterpret_cast<const uint8_t*>(Bitmap.Bits());
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const int rc = tjCompress2(tj.H, src, w, w * 4, h, TJPF_BGRX, &out, &outSize, TJSAMP_444,
                               std::clamp(Quality, 1, 100), 0);
    if (rc != 0) {
        const std::string msg = TjError(tj.H);
        // The message is taken first, and out is freed before Fail throws, since Fail never
        // returns.
        tjFree(out);
        Fail("cannot write JPEG", Path, msg);
    }
    std::vector<uint8_t> data(out, out + outSize);
    tjFree(out);
    Report(OnProgress, Sender, psEnding, 100, TRect{0, 0, w, h});
    return data;
}

// libpng reports errors by longjmp; this frame holds nothing that needs a
// destructor, so jumping back to it is safe.
struct TPngJob {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    std::vector<uint8_t>* Out = nullptr;
    const uint8_t* const* Rows = nullptr;
    int32_t W = 0, H = 0, Level = 1;
    // Filled by PngError; an empty buffer means creation failed before libpng reported anything,
    // shown as out of memory.
    char Error[200] = {};
};

void PngWrite(png_structp P, png_bytep Data, png_size_t N) {
    auto* job = static_cast<TPngJob*>(png_get_io_ptr(P));
    // Appends each chunk of libpng output to the job's vector.
    job->Out->insert(job->Out->end(), Data, Data + N);
}
void PngFlush(png_structp) {}
void PngError(png_structp P, png_const_charp Msg) {
    auto* job = static_cast<TPngJob*>(png_get_error_ptr(P));
    // Copies the message, truncated to the buffer, then jumps back to the setjmp in RunPng.
    std::snprintf(job->Error, sizeof job->Error, "%s", Msg);
    png_longjmp(P, 1);
}
// Warnings are ignored.
void PngWarning(png_structp, png_const_charp) {}

bool RunPng(TPngJob& J) {
    // setjmp returns nonzero when PngError jumps back, abandoning everything below.
    if (setjmp(png_jmpbuf(J.Png)))
        return false;
    png_set_write_fn(J.Png, &J, PngWrite, PngFlush);
    png_set_compression_level(J.Png, J.Level);
    // 8 bits per channel, RGB, no interlace.
    png_set_IHDR(J.Png, J.Info, static_cast<png_uint_32>(J.W), static_cast<png_uint_32>(J.H), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(J.Png, J.Info);
    // Our words are B, G, R, X in memory: swap to RGB and drop the filler.
    png_set_bgr(J.Png);
    png_set_filler(J.Png, 0, PNG_FILLER_AFTER);
    png_write_image(J.Png, const_cast<png_bytepp>(J.Rows));
    png_write_end(J.Png, nullptr);
    return true;
}

} // namespace

void WriteJpeg(TStream& Stream, const TBitmap& Bitmap, int32_t Quality,
               const TProgressEvent& OnProgress) {
    const std::vector<uint8_t> data =
        EncodeJpeg(Bitmap, Quality, StreamPath(Stream), OnProgress,
                   const_cast<TBitmap*>(&Bitmap)); // Sender only names the bitmap
    Stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
}

void WritePng(TStream& Stream, const TBitmap& Bitmap, int32_t Level) {
    const TBitmap& bmp = Bitmap;
    const std::string path = StreamPath(Stream);
    if (bmp.Width() <= 0 || bmp.Height() <= 0)
        Fail("cannot write PNG", path, "the image is empty");
    // Row pointers into the bitmap, top row first; libpng reads the pixels through them.
    std::vector<const uint8_t*> rows(static_cast<std::size_t>(bmp.Height()));
    for (int32_t y = 0; y < bmp.Height(); ++y)
        rows[static_cast<std::size_t>(y)] = reinterpret_cast<const uint8_t*>(bmp.ScanLine(y));
    std::vector<uint8_t> out;
    TPngJob job;
    job.Out = &out;
    job.Rows = rows.data();
    job.W = bmp.Width();
    job.H = bmp.Height();
    // The level is clamped to 1..3: 0 becomes 1, 9 becomes 3.
    job.Level = std::clamp(Level, 1, 3);
    // The job serves as the error pointer here and as the I/O pointer in RunPng.
    job.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, PngError, PngWarning);
    if (job.Png != nullptr)
        job.Info = png_create_info_struct(job.Png);
    const bool ok = job.Info != nullptr && RunPng(job);
    // Runs whether or not encoding succeeded, before any throw.
    png_destroy_write_struct(&job.Png, &job.Info);
    if (!ok)
        Fail("cannot write PNG", path, job.Error[0] != 0 ? job.Error : "out of memory");
    Stream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
}

// The whole PNG is encoded into memory first, so a failed encoding never reaches the file.
void SavePngToFile(const std::string& FileName, const TBitmap& Bitmap, int32_t Level) {
    TMemoryStream m;
    WritePng(m, Bitmap, Level);
    m.SaveToFile(FileName);
}

// ---------------------------------------------------------------------------
// TJPEGImage

namespace {} // namespace

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::LoadFromFile(const std::string& FileName) {
    TFileStream f(FileName, fmOpenRead);
    LoadFromStream(f);
}

void TJPEGImage::LoadFromStream(TStream& Stream) {
    TStreamBytes b = TakeRest(Stream);
    // A memory stream's bytes are only borrowed, so they are copied into Own before being kept.
    if (b.Data != b.Own.data()) // borrowed from a memory stream
        b.Own.assign(b.Data, b.Data + b.Size);
    LoadData(std::move(b.Own), StreamPath(Stream));
    Stream.SetPosition(b.Start + static_cast<int64_t>(b.Size));
}

// The header is checked before any member changes, so non-JPEG or oversized data leaves the image
// as it was. The bytes are kept compressed and decoded later, by AssignTo or by Compress after a
// quality change.
void TJPEGImage::LoadData(std::vector<uint8_t>&& Data, const std::string& Path) {
    TTjHandle tj(nullptr);
    const TJpegHeader hd = ReadJpegHeader(tj, Data.data(), Data.size(), Path, kMaxImagePixels);
    FData = std::move(Data);
    // New data replaces any bitmap and pending re-encode; the quality is kept.
    FBitmap.reset();
    FRecompress = false;
    FPath = Path;
    FWidth = hd.Width;
    FHeight = hd.Height;
}

// Produces FData from whichever source is current: a bitmap with no data is encoded, and data
// whose quality changed is decoded and encoded again. Otherwise FData is used as it is.
void TJPEGImage::Compress() {
    if (FData.empty() && FBitmap) {
        FData = EncodeJpeg(*FBitmap, FQuality, FPath, OnProgress, this);
    } else if (FRecompress) {
        TBitmap pixels;
        // The decode reports no progress; only the encoding reports to OnProgress.
        detail::DecodeJpeg(FData.data(), FData.size(), FPath, pixels, {}, this);
        FData = EncodeJpeg(pixels, FQuality, FPath, OnProgress, this);
        FRecompress = false;
    }
}

void TJPEGImage::SaveToStream(TStream& Stream) {
    if (Empty())
        Fail("cannot write JPEG", StreamPath(Stream), "the image is empty");
    Compress();
    Stream.WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
}

void TJPEGImage::SaveToFile(const std::string& FileName) {
    if (Empty())
        Fail("cannot write JPEG", FileName, "the image is empty");
    Compress();
    ReplaceFileContents(
        FileName, std::string_view(reinterpret_cast<const char*>(FData.data()), FData.size()));
}

// A value equal to the current one after clamping changes nothing; otherwise the next save encodes
// at the new quality.
void TJPEGImage::SetCompressionQuality(int32_t Value) {
    Value = std::clamp(Value, 1, 100);
    if (Value == FQuality)
        return;
    FQuality = Value;
    if (FBitmap)
        FData.clear(); // compressed from the bitmap at the old quality
    else if (!FData.empty())
        FRecompress = true;
}

void TJPEGImage::Assign(const TPersistent& Source) {
    // From a bitmap, a private copy is kept and the data is encoded later in Compress at the
    // current quality.
    if (const auto* b = dynamic_cast<const TBitmap*>(&Source)) {
        auto copy = std::make_unique<TBitmap>();
        copy->Assign(*b);
        FWidth = copy->Width();
        FHeight = copy->Height();
        FBitmap = std::move(copy);
        FData.clear();
        FRecompress = false;
        FPath.clear();
        return;
    }
    if (const auto* j = dynamic_cast<const TJPEGImage*>(&Source)) {
        if (j == this)
            return;
        // The bitmap is copied before any member changes, so an exception there leaves this image
        // as it was.
        std::unique_ptr<TBitmap> copy;
        if (j->FBitmap) {
            copy = std::make_unique<TBitmap>();
            copy->Assign(*j->FBitmap);
        }
        FData = j->FData;
        FBitmap = std::move(copy);
        FRecompress = j->FRecompress;
        FPath = j->FPath;
        FWidth = j->FWidth;
        FHeight = j->FHeight;
        FQuality = j->FQuality;
        return;
    }
    // Other sources go to the base class.
    TPersistent::Assign(Source);
}

void TJPEGImage::AssignTo(TPersistent& Dest) const {
    auto* b = dynamic_cast<TBitmap*>(&Dest);
    if (b == nullptr) {
        TPersistent::AssignTo(Dest);
        return;
    }
    auto* self = const_cast<TJPEGImage*>(this); // the event's Sender is not const
    if (!FData.empty() && !FBitmap) {
        // Decoded aside, so that a damaged file leaves Dest as it was, then
        // moved in.
        TBitmap pixels;
        detail::DecodeJpeg(FData.data(), FData.size(), FPath, pixels, OnProgress, self);
        b->Swap(pixels);
    } else if (FBitmap) {
        Report(OnProgress, self, psStarting, 0, TRect{});
        b->Assign(*FBitmap);
        // The result is always marked pf24bit, whatever the stored bitmap's format.
        b->SetPixelFormat(pf24bit);
        Report(OnProgress, self, psEnding, 100, TRect{0, 0, FWidth, FHeight});
    } else {
        // An image with neither data nor bitmap gives a 0 x 0 bitmap.
        b->SetSize(0, 0);
        b->SetPixelFormat(pf24bit);
    }
}

} // namespace cartaris
