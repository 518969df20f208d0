// Image files of the framework: BMP read and write of our own, JPEG through
// libjpeg-turbo's TurboJPEG API, PNG written through libpng, and the JPEG
// image object TJPEGImage.
//
// Every decoder works on the 32-bit layout of TBitmap (0xFFRRGGBB in native
// words, top byte always 0xFF). Damaged, truncated or unsupported files raise
// EInOutError with the path (empty for a stream that is not a file) and the
// reason; the decoders check every size and offset against the data, so bad
// input never reads or writes outside a buffer.
//
// Size limit: both sides at most kMaxImageSide and at most kMaxImagePixels
// pixels in all, so that a forged header of a few bytes cannot demand
// gigabytes; larger files raise EInOutError "image too large".
#pragma once

#include "Plt_classes.h"
#include "Plt_export.h"
#include "Plt_graphics.h"
#include "Plt_streams.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cartaris {

/// Largest width or height accepted by the decoders (JPEG's own limit is 65500).
inline constexpr int32_t kMaxImageSide = 65535;
/// Largest number of pixels accepted by the decoders: 2^27, i.e. 512 MiB of 32-bit pixels.
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 27;

/// JPEG quality used when nothing else is asked for (1..100). 90 keeps the
/// thin lines and small captions of a map readable.
inline constexpr int32_t kDefaultJpegQuality = 90;

/// PNG compression level used when nothing else is asked for: 1, the fastest
/// zlib level, as the tools write many images and map images compress well anyway.
inline constexpr int32_t kDefaultPngLevel = 1;

// ---------------------------------------------------------------------------
// BMP

/// Reads a BMP file at Stream's position into Bitmap and leaves the position
/// after the image's data. After a failure Bitmap is unchanged when the header
/// was refused and empty (0 x 0) otherwise (TBitmap's own loading decodes
/// aside and keeps its picture).
///
/// Accepted: the 12-byte (OS/2) and 16..1024-byte (Windows; fields past the
/// 124-byte version 5 header are ignored) headers; 1, 4 and 8
/// bit with a palette (indices past the palette read as black), 16 bit (5-5-5
/// by default, any masks through bitfields, e.g. 5-6-5), 24 bit, 32 bit (the
/// fourth byte, alpha or not, is ignored); bottom-up and top-down rows;
/// RLE8 and RLE4 compression, where pixels skipped by the end-of-line, delta
/// and end-of-bitmap codes take palette entry 0. Channels of fewer than 8 bits
/// are scaled to 0..255 with rounding (5-bit 16 -> 132). The padding of the
/// last row may be missing; any other shortfall is an error.
///
/// PixelFormat after reading: the file's depth (pf1bit, pf4bit, pf8bit,
/// pf15bit, pf16bit for 5-6-5 masks, pf24bit, pf32bit).
///
/// OnProgress is called with psStarting (0 %), psRunning while rows are
/// decoded and psEnding (100 %); Sender is &Bitmap.
/// Throws EInOutError: not a BMP, unsupported variant, truncated or damaged data, too large.
CARTARIS_API void ReadBmp(TStream& Stream, TBitmap& Bitmap, const TProgressEvent& OnProgress = {});

/// Writes Bitmap as a BMP file at Stream's position: 4 bit with the 16-colour
/// palette Vga16Palette when its PixelFormat is pf4bit, else 24 bit (lossless,
/// as pixels are kept in 24 colour bits whatever the format).
/// Bottom-up rows, a 40-byte header, resolution fields 0. Every pixel of a 4-bit
/// file is the palette entry nearest to it in RGB (squared distance, ties to
/// the lower index), so the 16 palette colours survive exactly.
/// Throws EInOutError for a file over 4 GiB, EStreamError when the stream
/// cannot take the bytes.
CARTARIS_API void WriteBmp(TStream& Stream, const TBitmap& Bitmap);

/// The 16-colour palette of 4-bit files, as 0x00RRGGBB, in the order of the
/// system's 16-colour palette: black, maroon, green, olive, navy, purple,
/// teal, silver (C0C0C0), grey (808080), red, lime, yellow, blue, fuchsia,
/// aqua, white.
inline constexpr std::array<uint32_t, 16> Vga16Palette = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// ---------------------------------------------------------------------------
// JPEG and PNG

/// Decodes a JPEG file from Stream's position to its end into Bitmap
/// (PixelFormat pf24bit). Greyscale files become grey pixels; CMYK and YCCK
/// files are taken as the inverted CMYK that common writers store.
/// The header is read first, so a size beyond the limits is refused before
/// anything is allocated. Rows are then decoded straight into the bitmap,
/// so after a failure Bitmap is unchanged when the header was refused and
/// empty (0 x 0) otherwise (TJPEGImage::AssignTo decodes aside and leaves
/// its destination alone). OnProgress gets psStarting and psEnding (the
/// library reports no finer progress); Sender is &Bitmap.
/// Warnings of the decoder count as damage (a truncated or corrupt file is
/// refused), except "extraneous bytes before marker", after which the image
/// is still whole. Decoding stops at the first sign of damage, so the memory
/// a file costs grows with the rows it holds, not with the size it declares
/// (a truncated file of a few hundred bytes that declares 11000 x 11000
/// pixels is refused after touching a few pages of its bitmap); progressive
/// files with more than 500 scans are refused.
/// Throws EInOutError: not a JPEG, damaged or truncated data, too large.
CARTARIS_API void ReadJpeg(TStream& Stream, TBitmap& Bitmap, const TProgressEvent& OnProgress = {});

/// Encodes Bitmap as a baseline JPEG at Stream's position. Quality 1..100
/// (clamped); no chroma subsampling (4:4:4), because coloured map lines one
/// pixel wide smear under 4:2:0. OnProgress gets psStarting and psEnding.
/// Throws EInOutError for an empty bitmap or a failure of the encoder,
/// EStreamError when the stream cannot take the bytes.
CARTARIS_API void WriteJpeg(TStream& Stream, const TBitmap& Bitmap,
                            int32_t Quality = kDefaultJpegQuality,
                            const TProgressEvent& OnProgress = {});

/// Writes Bitmap as an 8-bit RGB PNG (no alpha) at Stream's position. Level is
/// the zlib level, clamped to 1..3 (fast; these files are for tools and tests).
/// Throws EInOutError for an empty bitmap or a failure of libpng, EStreamError
/// when the stream cannot take the bytes.
CARTARIS_API void WritePng(TStream& Stream, const TBitmap& Bitmap,
                           int32_t Level = kDefaultPngLevel);

/// WritePng to a new file. Throws EInOutError with the path.
CARTARIS_API void SavePngToFile(const std::string& FileName, const TBitmap& Bitmap,
                                int32_t Level = kDefaultPngLevel);

// ---------------------------------------------------------------------------

/// A JPEG image: the compressed data of a file, or a bitmap waiting to be
/// compressed.
///
/// A loaded file is kept compressed and saved again byte for byte; it is
/// decoded when assigned to a TBitmap. A bitmap assigned to the image is
/// copied and compressed at CompressionQuality when the image is saved.
class CARTARIS_API TJPEGImage : public TPersistent {
public:
    TJPEGImage();
    ~TJPEGImage() override;
    TJPEGImage(const TJPEGImage&) = delete;
    TJPEGImage& operator=(const TJPEGImage&) = delete;

    /// Reads the file and checks its header (Width and Height are known
    /// then; sizes beyond the decoders' limits are refused); the pixels are
    /// checked when decoded (AssignTo). Throws EInOutError with the path.
    void LoadFromFile(const std::string& FileName);
    /// Reads a JPEG from Stream's position to its end. Throws EInOutError.
    void LoadFromStream(TStream& Stream);
    /// Writes the JPEG to a new file. Throws EInOutError with the path
    /// (also for an empty image).
    void SaveToFile(const std::string& FileName);
    /// Writes the JPEG at Stream's position. Throws EInOutError for an empty image.
    void SaveToStream(TStream& Stream);

    /// Source a TBitmap (copied, compressed on saving) or a TJPEGImage; other
    /// sources go to TPersistent::Assign.
    void Assign(const TPersistent& Source) override;
    /// Dest a TBitmap: decodes into it (PixelFormat pf24bit; an empty image
    /// gives a 0 x 0 bitmap) with OnProgress, Sender this image. A loaded
    /// file is decoded into a new picture that then replaces Dest's (its
    /// pixels are neither filled nor copied). Throws EInOutError with the
    /// loaded file's path when the data is damaged; Dest is unchanged then.
    void AssignTo(TPersistent& Dest) const override;

    int32_t Width() const noexcept { return FWidth; }
    int32_t Height() const noexcept { return FHeight; }
    bool Empty() const noexcept { return FWidth == 0 || FHeight == 0; }

    /// Quality used when a bitmap is compressed, 1..100 (clamped), default
    /// kDefaultJpegQuality. Changing it on a loaded file makes the next save
    /// decode and compress it again at the new quality (which throws
    /// EInOutError then if the file is damaged).
    int32_t CompressionQuality() const noexcept { return FQuality; }
    void SetCompressionQuality(int32_t Value);

    /// Progress while decoding (AssignTo) and encoding (saving).
    TProgressEvent OnProgress;

private:
    void LoadData(std::vector<uint8_t>&& Data, const std::string& Path);
    void Compress();

    std::vector<uint8_t> FData;       // the compressed file; empty while FBitmap waits
    std::unique_ptr<TBitmap> FBitmap; // an assigned bitmap, compressed into FData on saving
    bool FRecompress = false;         // FData was loaded and the quality changed since
    std::string FPath;                // where FData came from, for error messages
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FQuality = kDefaultJpegQuality;
};

namespace detail {

/// The decoders on bytes in memory, with a pixel limit of their own (the fuzz
/// harness sets a small one). Path only labels errors.
void DecodeBmp(const uint8_t* Data, std::size_t Size, const std::string& Path, TBitmap& Bitmap,
               const TProgressEvent& OnProgress, TObject* Sender,
               int64_t MaxPixels = kMaxImagePixels, std::size_t* Consumed = nullptr);
void DecodeJpeg(const uint8_t* Data, std::size_t Size, const std::string& Path, TBitmap& Bitmap,
                const TProgressEvent& OnProgress, TObject* Sender,
                int64_t MaxPixels = kMaxImagePixels);

/// Index of the Vga16Palette entry nearest to a 0x??RRGGBB pixel (ties to the lower index).
uint8_t NearestVga16(uint32_t Pixel) noexcept;

} // namespace detail

} // namespace cartaris
