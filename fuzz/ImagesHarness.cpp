// The image harness: the input goes to the BMP and the JPEG decoder.
// EInOutError is their documented answer to bad input. What the BMP decoder
// accepts is written back in both BMP formats and read again, which must
// reproduce its size; JPEG pixels keep the canvas's opaque top byte.
#include "FuzzHarness.h"

#include "Plt_files.h"
#include "Plt_graphics.h"
#include "Plt_imagefiles.h"
#include "Plt_streams.h"

namespace cartaris::fuzz {

namespace {

// Small enough that a forged header cannot make a run slow, large enough for
// every real layout (4 Mpixel).
constexpr int64_t kFuzzMaxPixels = int64_t{1} << 22;

} // namespace

int FuzzImagesOne(const uint8_t* Data, std::size_t Size) {
    Checker c;
    const TProgressEvent progress = [&c](TObject*, TProgressStage Stage, uint8_t Percent, bool,
                                         const TRect&, const std::string&) {
        c.Expect(Stage <= psEnding && Percent <= 100, "progress out of range");
    };
    TBitmap bmp;
    bool decoded = false;
    try {
        detail::DecodeBmp(Data, Size, "fuzz.bmp", bmp, progress, &bmp, kFuzzMaxPixels);
        decoded = true;
    } catch (const EInOutError&) {
    }
    if (decoded) {
        for (TPixelFormat f : {pf4bit, pf24bit}) {
            bmp.SetPixelFormat(f);
            TMemoryStream m;
            WriteBmp(m, bmp);
            m.SetPosition(0);
            TBitmap back;
            ReadBmp(m, back);
            c.Expect(back.Width() == bmp.Width() && back.Height() == bmp.Height(),
                     "a written BMP reads back in another size");
            c.Expect(m.Position() == m.Size(), "a written BMP is not read to its end");
        }
    }
    try {
        detail::DecodeJpeg(Data, Size, "fuzz.jpg", bmp, progress, &bmp, kFuzzMaxPixels);
        for (int32_t y = 0; y < bmp.Height(); ++y)
            for (int32_t x = 0; x < bmp.Width(); ++x)
                c.Expect((bmp.ScanLine(y)[x] >> 24) == 0xFF, "a JPEG pixel is not opaque");
    } catch (const EInOutError&) {
    }
    return c.Result("images");
}

} // namespace cartaris::fuzz
