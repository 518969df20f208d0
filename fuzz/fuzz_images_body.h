// One run of the image fuzz harness, shared by the libFuzzer target
// (fuzz_images.cpp) and the corpus replay test (tests/imgfuzz).
//
// The input goes to the BMP and the JPEG decoder. EInOutError is the
// expected answer to bad input; any other exception, a crash or a sanitizer
// report is a finding. Decoded images are written back and read again, which
// must reproduce their size.
#pragma once

#include "Plt_files.h"
#include "Plt_graphics.h"
#include "Plt_imagefiles.h"
#include "Plt_streams.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace cartaris::fuzz {

// Small enough that a forged header cannot make a run slow, large enough for
// every real layout (4 Mpixel).
inline constexpr int64_t kFuzzMaxPixels = int64_t{1} << 22;

inline void FuzzCheck(bool Condition) {
    if (!Condition)
        std::abort();
}

inline int FuzzImagesOne(const uint8_t* Data, std::size_t Size) {
    const TProgressEvent progress = [](TObject*, TProgressStage Stage, uint8_t Percent, bool,
                                       const TRect&, const std::string&) {
        FuzzCheck(Stage <= psEnding && Percent <= 100);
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
            FuzzCheck(back.Width() == bmp.Width() && back.Height() == bmp.Height());
            FuzzCheck(m.Position() == m.Size());
        }
    }
    try {
        detail::DecodeJpeg(Data, Size, "fuzz.jpg", bmp, progress, &bmp, kFuzzMaxPixels);
        for (int32_t y = 0; y < bmp.Height(); ++y)
            for (int32_t x = 0; x < bmp.Width(); ++x)
                FuzzCheck((bmp.ScanLine(y)[x] >> 24) == 0xFF);
    } catch (const EInOutError&) {
    }
    return 0;
}

} // namespace cartaris::fuzz
