#include "SketchPad.h"

#include "Plt_graphics.h"

#include <array>
#include <cmath>
#include <string>

namespace cartaris {

namespace {

struct TInk {
    TColor Color;
    const char* Name;
};
constexpr std::array<TInk, 4> Inks{
    {{0x1C1CC8, "red"}, {0x7A3010, "navy"}, {0x2E8B2E, "green"}, {0x8B2A8B, "purple"}}};

constexpr TColor Paper = 0xE8F6FA;   // pale cream
constexpr TColor GridInk = 0xE0D8CC; // light blue-grey
constexpr TColor TextInk = 0x403020; // dark slate
constexpr int32_t GridStep = 20;

} // namespace

TSketchPad::TSketchPad(TComponent* AOwner) : TCustomControl(AOwner) {
    SetCursor(crCross);
}

void TSketchPad::Clear() {
    FStrokes.clear();
    FStyles.clear();
    FDrawing = false;
    Invalidate();
}

void TSketchPad::SetInk(int Index) {
    const int n = static_cast<int>(Inks.size());
    FInk = ((Index % n) + n) % n;
    Invalidate(); // the status line names the ink
}

void TSketchPad::Paint() {
    TCanvas& c = Canvas();
    const int32_t w = Width();
    const int32_t h = Height();

    c.Pen().SetMode(pmCopy);
    c.Pen().SetStyle(psSolid);
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(Paper);
    c.FillRect(Rect(0, 0, w, h));

    c.Pen().SetColor(GridInk);
    c.Pen().SetWidth(1);
    for (int32_t x = GridStep; x < w; x += GridStep) {
        c.MoveTo(x, 0);
        c.LineTo(x, h);
    }
    for (int32_t y = GridStep; y < h; y += GridStep) {
        c.MoveTo(0, y);
        c.LineTo(w, y);
    }

    // A compass rose in the lower right corner: ring, four points, north in red.
    const int32_t r = std::max(12, std::min(w, h) / 6);
    const int32_t cx = w - r - 16;
    const int32_t cy = h - r - 28;
    c.Pen().SetColor(0x7A3010);
    c.Pen().SetWidth(2);
    c.Brush().SetColor(0xF5E6C8);
    c.Ellipse(cx - r, cy - r, cx + r + 1, cy + r + 1);
    c.Pen().SetWidth(1);
    const int32_t k = r / 5;
    c.Brush().SetColor(0x7A3010);
    c.Polygon({Point(cx, cy + r - 2), Point(cx - k, cy), Point(cx + k, cy)});
    c.Polygon({Point(cx - r + 2, cy), Point(cx, cy - k), Point(cx, cy + k)});
    c.Polygon({Point(cx + r - 2, cy), Point(cx, cy - k), Point(cx, cy + k)});
    c.Pen().SetColor(0x1C1CC8);
    c.Brush().SetColor(0x1C1CC8);
    c.Polygon({Point(cx, cy - r + 2), Point(cx - k, cy), Point(cx + k, cy)});

    c.Brush().SetStyle(bsClear);
    c.Font().SetName("Arial");
    c.Font().SetSize(10);
    c.Font().SetStyle({fsBold});
    c.Font().SetColor(0x1C1CC8);
    c.TextOut(cx - c.TextWidth("N") / 2, cy - r - c.TextHeight("N") - 2, "N");

    c.Font().SetColor(TextInk);
    c.Font().SetSize(12);
    c.TextOut(12, 8, "cartaris viewer");
    c.Font().SetStyle({});
    c.Font().SetSize(9);
    c.TextOut(12, 30, "Drag with the left button to draw, right click to wipe,");
    c.TextOut(12, 46, "turn the wheel to change the ink.");

    for (std::size_t i = 0; i < FStrokes.size(); ++i) {
        c.Pen().SetColor(FStyles[i].Color);
        c.Pen().SetWidth(FStyles[i].Width);
        c.Polyline(std::span<const TPoint>(FStrokes[i]));
    }
    c.Pen().SetWidth(1);
    DrawStatus();
}

void TSketchPad::DrawStatus() {
    TCanvas& c = Canvas();
    const std::string text = "strokes: " + std::to_string(FStrokes.size()) +
                             "   ink: " + Inks[static_cast<std::size_t>(FInk)].Name;
    c.Brush().SetStyle(bsClear);
    c.Font().SetStyle({});
    c.Font().SetSize(9);
    c.Font().SetColor(TextInk);
    c.TextOut(12, Height() - c.TextHeight(text) - 8, text);
}

void TSketchPad::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (Button == mbLeft) {
        FDrawing = true;
        FStrokes.push_back({Point(X, Y)});
        FStyles.push_back({Inks[static_cast<std::size_t>(FInk)].Color, 2});
    } else if (Button == mbRight) {
        Clear();
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TSketchPad::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    if (FDrawing && !FStrokes.empty()) {
        // Draw the new piece straight away; the canvas tells the host to show it.
        TCanvas& c = Canvas();
        const TPoint from = FStrokes.back().back();
        c.Pen().SetMode(pmCopy);
        c.Pen().SetStyle(psSolid);
        c.Pen().SetColor(FStyles.back().Color);
        c.Pen().SetWidth(FStyles.back().Width);
        c.MoveTo(from.X, from.Y);
        c.LineTo(X, Y);
        c.Pen().SetWidth(1);
        FStrokes.back().push_back(Point(X, Y));
    }
    TCustomControl::MouseMove(Shift, X, Y);
}

void TSketchPad::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (Button == mbLeft && FDrawing) {
        FDrawing = false;
        Invalidate(); // the status line counts the stroke
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

bool TSketchPad::DoMouseWheelUp(TShiftState /*Shift*/, TPoint /*MousePos*/) {
    SetInk(FInk + 1);
    return true;
}

bool TSketchPad::DoMouseWheelDown(TShiftState /*Shift*/, TPoint /*MousePos*/) {
    SetInk(FInk - 1);
    return true;
}

} // namespace cartaris
