// Export and printing of TGeoMap: the composition of a view of the export's
// own onto a bitmap, a printer's page or the clipboard.
#include "Nrv_gmcontrol.h"
#include "Plt_host.h"
#include "Plt_printer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace cartaris {

namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

int32_t ToInt32(int64_t V) noexcept {
    return static_cast<int32_t>(
        std::clamp<int64_t>(V, std::numeric_limits<int32_t>::min(), kInt32Max));
}

// A picture's side in page pixels, N control pixels at F page pixels each;
// bounded far beyond any page, so that absurd scales stay in range.
int64_t Extent(int32_t N, double F) noexcept {
    return std::llround(std::min(N * F, 0x1p40));
}

// Scale percent as a magnification.
double PrintMagnification(int32_t Scale) {
    if (Scale < 1)
        throw std::invalid_argument("print scale " + std::to_string(Scale) +
                                    " is not a positive percentage");
    return Scale / 100.0;
}

// The part of a picture of Len pixels at Pos that falls on a page of Page
// pixels: Skip whole map pixels cut off before it (Mag page pixels each),
// and where the rest goes. Len <= 0 when nothing falls on the page.
struct TSpan {
    int32_t Skip;
    int32_t Pos;
    int32_t Len;
};

TSpan ClipToPage(int64_t Pos, int64_t Len, int64_t Page, double Mag) {
    int64_t skip = 0;
    if (Pos < 0) {
        skip = static_cast<int64_t>(std::floor(static_cast<double>(-Pos) / Mag));
        const int64_t cut = std::llround(static_cast<double>(skip) * Mag);
        Pos += cut;
        Len -= cut;
    }
    Len = std::min(Len, Page - Pos);
    return TSpan{static_cast<int32_t>(std::min(skip, kInt32Max)), static_cast<int32_t>(Pos),
                 static_cast<int32_t>(std::clamp<int64_t>(Len, 0, kInt32Max))};
}

// The window from TopLeft at Mag, Width x Height page pixels at (PosHoriz,
// PosVert), composed only as far as it falls on the page.
void PrintWindow(TGeoMap& Map, const TPoint& TopLeft, double Mag, int64_t PosHoriz, int64_t PosVert,
                 int64_t Width, int64_t Height) {
    TPrinter& printer = Printer();
    TCanvas& page = printer.Canvas(); // throws outside a job
    // The window starts at a whole map pixel: the part of the first one that
    // lies before the page is composed too, and must stay smaller than a page.
    if (Mag > std::max(printer.PageWidth(), printer.PageHeight()))
        throw std::invalid_argument("print magnification " + std::to_string(Mag) +
                                    ": a map-image pixel larger than the page");
    const TSpan x = ClipToPage(PosHoriz, Width, printer.PageWidth(), Mag);
    const TSpan y = ClipToPage(PosVert, Height, printer.PageHeight(), Mag);
    if (x.Len <= 0 || y.Len <= 0)
        return;
    TBitmap picture;
    Map.CopyToBMP(
        picture, TPoint{ToInt32(int64_t{TopLeft.X} + x.Skip), ToInt32(int64_t{TopLeft.Y} + y.Skip)},
        Mag, 0, 0, x.Len, y.Len);
    page.Draw(x.Pos, y.Pos, picture);
}

} // namespace

void TGeoMap::CopyToBMP(TBitmap& DestBmp, const TPoint& TopLeft, double MagFact, int32_t PosHoriz,
                        int32_t PosVert, int32_t Width, int32_t Height) {
    if (Width < 1 || Height < 1 || PosHoriz < 0 || PosVert < 0 ||
        int64_t{PosHoriz} + Width > kInt32Max || int64_t{PosVert} + Height > kInt32Max)
        throw std::invalid_argument(
            "no picture of " + std::to_string(Width) + " x " + std::to_string(Height) +
            " pixels at (" + std::to_string(PosHoriz) + ", " + std::to_string(PosVert) + ")");
    if (!std::isfinite(MagFact) || MagFact <= 0)
        throw std::invalid_argument("magnification " + std::to_string(MagFact) +
                                    " is not finite and positive");
    TBitmap picture(Width, Height);
    ComposeMap(picture, TMapView{TopLeft, MagFact, Width, Height, false});
    DestBmp.SetSize(std::max(DestBmp.Width(), PosHoriz + Width),
                    std::max(DestBmp.Height(), PosVert + Height));
    DestBmp.Canvas().Draw(PosHoriz, PosVert, picture);
}

void TGeoMap::CalcExtentsOfPrint(const TRect& MapWindow, int32_t Scale, int32_t& Width,
                                 int32_t& Height) {
    const double mag = PrintMagnification(Scale);
    const auto side = [mag](int64_t Pixels) {
        return Pixels <= 0 ? 0 : std::max(1, Rnd(static_cast<double>(Pixels) * mag));
    };
    Width = side(int64_t{MapWindow.Right} - MapWindow.Left);
    Height = side(int64_t{MapWindow.Bottom} - MapWindow.Top);
}

void TGeoMap::CopyToOpenPrinter(int32_t& x, int32_t& y, double ScaleF) {
    if (std::isnan(ScaleF) || std::isinf(ScaleF))
        throw std::invalid_argument("print scale is not finite");
    TPrinter& printer = Printer();
    printer.Canvas(); // throws outside a job
    const int32_t w = Width();
    const int32_t h = Height();
    if (w < 1 || h < 1)
        return;
    if (ScaleF <= 0)
        ScaleF = std::min(static_cast<double>(printer.PageWidth() - int64_t{x}) / w,
                          static_cast<double>(printer.PageHeight() - int64_t{y}) / h);
    if (!(ScaleF > 0))
        return; // no room right and below of (x, y)
    const int64_t pw = Extent(w, ScaleF);
    const int64_t ph = Extent(h, ScaleF);
    PrintWindow(*this, FView.FTopLeft, FView.FMagnify * ScaleF, x, y, pw, ph);
    x = ToInt32(x + pw);
    y = ToInt32(y + ph);
}

void TGeoMap::CopyToOpenPrinter(const TRect& MapWindow, int32_t Scale, int32_t PosHoriz,
                                int32_t PosVert) {
    int32_t w = 0;
    int32_t h = 0;
    CalcExtentsOfPrint(MapWindow, Scale, w, h);
    PrintWindow(*this, TPoint{MapWindow.Left, MapWindow.Top}, PrintMagnification(Scale), PosHoriz,
                PosVert, w, h);
}

void TGeoMap::CopyToOpenPrinter(const TPoint& TopLeft, int32_t Scale, int32_t PosHoriz,
                                int32_t PosVert, int32_t Width, int32_t Height) {
    PrintWindow(*this, TopLeft, PrintMagnification(Scale), PosHoriz, PosVert, Width, Height);
}

void TGeoMap::PrintIt(double ScaleF) {
    if (std::isnan(ScaleF) || std::isinf(ScaleF))
        throw std::invalid_argument("print scale is not finite");
    TPrinter& printer = Printer();
    printer.BeginDoc();
    try {
        const int32_t w = std::max(Width(), 1);
        const int32_t h = std::max(Height(), 1);
        const int32_t pw = printer.PageWidth();
        const int32_t ph = printer.PageHeight();
        if (ScaleF <= 0)
            ScaleF = std::min(static_cast<double>(pw) / w, static_cast<double>(ph) / h);
        int32_t x = ToInt32((pw - Extent(w, ScaleF)) / 2);
        int32_t y = ToInt32((ph - Extent(h, ScaleF)) / 2);
        CopyToOpenPrinter(x, y, ScaleF);
        printer.EndDoc();
    } catch (...) {
        printer.Abort();
        throw;
    }
}

void TGeoMap::CopyEntireMapToClipboard() {
    const int32_t w = FImage.FMapImgWidth;
    const int32_t h = FImage.FMapImgHeight;
    if (FImage.FMapImgName.empty() || w < 1 || h < 1)
        return;
    TBitmap picture;
    CopyToBMP(picture, TPoint{0, 0}, 1.0, 0, 0, w, h);
    Clipboard().SetImage(BitmapToHostImage(picture));
}

} // namespace cartaris
