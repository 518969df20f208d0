#include "Plt_files.h"
#include "Plt_graphics.h"
#include "Plt_imagefiles.h"
#include "Plt_streams.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace cartaris {

namespace {

constexpr uint32_t WhitePixel = 0xFFFFFFFFu;

// Pixel counts are checked before allocating, so a huge size asked for by a
// caller fails cleanly instead of overflowing the index arithmetic.
std::size_t PixelCount(int32_t W, int32_t H) {
    const int64_t n = int64_t{W} * H;
    if (n > int64_t{INT32_MAX})
        throw std::bad_alloc();
    return static_cast<std::size_t>(n);
}

} // namespace

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int32_t AWidth, int32_t AHeight) {
    SetSize(AWidth, AHeight);
}

TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int32_t AWidth, int32_t AHeight) {
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    if (AWidth == FWidth && AHeight == FHeight)
        return;
    const std::size_t count = PixelCount(AWidth, AHeight);
    if (AWidth == FWidth) {
        // Same rows, more or fewer of them: the old rows stay in place.
        FPixels.resize(count, WhitePixel);
    } else {
        decltype(FPixels) next(count, WhitePixel);
        const int32_t w = std::min(AWidth, FWidth), h = std::min(AHeight, FHeight);
        for (int32_t y = 0; w > 0 && y < h; ++y)
            std::memcpy(next.data() + std::size_t(y) * std::size_t(AWidth),
                        FPixels.data() + std::size_t(y) * std::size_t(FWidth),
                        std::size_t(w) * sizeof(uint32_t));
        FPixels.swap(next);
    }
    FWidth = AWidth;
    FHeight = AHeight;
}

void TBitmap::SetSizeForOverwrite(int32_t AWidth, int32_t AHeight) {
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    const std::size_t count = PixelCount(AWidth, AHeight);
    if (count != FPixels.size()) {
        // A buffer of the new size, not a resize: that would keep the old
        // capacity or copy the old pixels into the new buffer.
        decltype(FPixels) next;
        next.resize(count);
        FPixels.swap(next);
    }
    FWidth = AWidth;
    FHeight = AHeight;
}

TCanvas& TBitmap::Canvas() {
    if (!FCanvas)
        FCanvas = std::make_unique<TCanvas>(*this);
    return *FCanvas;
}

uint32_t* TBitmap::ScanLine(int32_t Y) {
    if (Y < 0 || Y >= FHeight)
        throw EInvalidGraphicOperation("Scan line index out of range");
    return FPixels.data() + std::size_t(Y) * std::size_t(FWidth);
}

const uint32_t* TBitmap::ScanLine(int32_t Y) const {
    if (Y < 0 || Y >= FHeight)
        throw EInvalidGraphicOperation("Scan line index out of range");
    return FPixels.data() + std::size_t(Y) * std::size_t(FWidth);
}

void TBitmap::Assign(const TPersistent& Source) {
    if (const auto* src = dynamic_cast<const TBitmap*>(&Source)) {
        if (src == this)
            return;
        FPixels = src->FPixels;
        FWidth = src->FWidth;
        FHeight = src->FHeight;
        FPixelFormat = src->FPixelFormat;
        return;
    }
    TPersistent::Assign(Source);
}

void TBitmap::Swap(TBitmap& Other) noexcept {
    std::swap(FWidth, Other.FWidth);
    std::swap(FHeight, Other.FHeight);
    std::swap(FPixelFormat, Other.FPixelFormat);
    FPixels.swap(Other.FPixels);
}

// Loading decodes into a scratch bitmap and swaps only on success, so a
// damaged file leaves the picture as it was.
void TBitmap::LoadFromFile(const std::string& FileName) {
    TMemoryStream data;
    data.LoadFromFile(FileName);
    TBitmap next;
    detail::DecodeBmp(data.Memory(), static_cast<std::size_t>(data.Size()), FileName, next,
                      OnProgress, this);
    Swap(next);
}

void TBitmap::LoadFromStream(TStream& Stream) {
    TBitmap next;
    TProgressEvent forward;
    if (OnProgress)
        forward = [this](TObject*, TProgressStage Stage, uint8_t Percent, bool RedrawNow,
                         const TRect& R, const std::string& Msg) {
            OnProgress(this, Stage, Percent, RedrawNow, R, Msg);
        };
    ReadBmp(Stream, next, forward);
    Swap(next);
}

void TBitmap::SaveToFile(const std::string& FileName) const {
    TMemoryStream data;
    WriteBmp(data, *this);
    data.SaveToFile(FileName);
}

void TBitmap::SaveToStream(TStream& Stream) const {
    WriteBmp(Stream, *this);
}

THostImage BitmapToHostImage(const TBitmap& Bitmap) {
    THostImage image;
    image.Width = Bitmap.Width();
    image.Height = Bitmap.Height();
    image.Pixels.assign(Bitmap.Bits(),
                        Bitmap.Bits() + std::size_t(Bitmap.Width()) * std::size_t(Bitmap.Height()));
    return image;
}

} // namespace cartaris
