// Pens, brushes and the canvas's primitives. Coordinates may be anywhere in
// the int32 range: everything is clipped arithmetically, so a line from far
// outside the bitmap costs only its visible pixels and paints exactly the
// pixels the unclipped line would.
#include "Plt_graphics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace cartaris {

namespace {

__extension__ typedef __int128 i128; // products of two 33-bit deltas

constexpr uint32_t Opaque = 0xFF000000u;

i128 FloorDiv(i128 a, i128 b) { // b > 0
    i128 q = a / b;
    if (a % b != 0 && a < 0)
        --q;
    return q;
}

// The same for products that fit 64 bits, without the wide division.
int64_t FloorDiv64(int64_t a, int64_t b) { // b > 0
    int64_t q = a / b;
    if (a % b != 0 && a < 0)
        --q;
    return q;
}

// The pen mode on 24 colour bits; the top byte stays 0xFF.
inline uint32_t Rop2(TPenMode Mode, uint32_t P, uint32_t D) noexcept {
    uint32_t r;
    switch (Mode) {
    case pmBlack:
        r = 0;
        break;
    case pmWhite:
        r = ~0u;
        break;
    case pmNop:
        r = D;
        break;
    case pmNot:
        r = ~D;
        break;
    case pmCopy:
        r = P;
        break;
    case pmNotCopy:
        r = ~P;
        break;
    case pmMergePenNot:
        r = P | ~D;
        break;
    case pmMaskPenNot:
        r = P & ~D;
        break;
    case pmMergeNotPen:
        r = ~P | D;
        break;
    case pmMaskNotPen:
        r = ~P & D;
        break;
    case pmMerge:
        r = P | D;
        break;
    case pmNotMerge:
        r = ~(P | D);
        break;
    case pmMask:
        r = P & D;
        break;
    case pmNotMask:
        r = ~(P & D);
        break;
    case pmXor:
        r = P ^ D;
        break;
    case pmNotXor:
        r = ~(P ^ D);
        break;
    default:
        r = P;
        break;
    }
    return r | Opaque;
}

// Dash patterns of width-1 pens as runs: on, off, on, off, ...
struct TPattern {
    std::array<uint8_t, 24> On{};
    int32_t Period = 1;
};

TPattern MakePattern(std::initializer_list<int> Runs) {
    TPattern p;
    int32_t k = 0;
    bool on = true;
    for (int run : Runs) {
        for (int j = 0; j < run; ++j)
            p.On[static_cast<std::size_t>(k++)] = on ? 1 : 0;
        on = !on;
    }
    p.Period = k;
    return p;
}

const TPattern* PatternOf(TPenStyle Style) {
    static const TPattern dash = MakePattern({18, 6});
    static const TPattern dot = MakePattern({3, 3});
    static const TPattern dashDot = MakePattern({9, 6, 3, 6});
    static const TPattern dashDotDot = MakePattern({9, 3, 3, 3, 3, 3});
    switch (Style) {
    case psDash:
        return &dash;
    case psDot:
        return &dot;
    case psDashDot:
        return &dashDot;
    case psDashDotDot:
        return &dashDotDot;
    default:
        return nullptr;
    }
}

TRect Intersect(const TRect& a, const TRect& b) {
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
    if (r.Right < r.Left)
        r.Right = r.Left;
    if (r.Bottom < r.Top)
        r.Bottom = r.Top;
    return r;
}

bool IsEmpty(const TRect& r) {
    return r.Right <= r.Left || r.Bottom <= r.Top;
}

// First i in [a, b) for which Pred holds (b when none); Pred must turn from
// false to true at most once.
template <class P> int64_t FirstTrue(int64_t a, int64_t b, P&& Pred) {
    while (a < b) {
        const int64_t m = a + (b - a) / 2;
        if (Pred(m))
            b = m;
        else
            a = m + 1;
    }
    return a;
}

// Walks the line A -> B (B excluded) and calls Plot(x, y, i) for each pixel
// inside Clip, i being its index along the whole line. Returns the line's
// pixel count n.
//
// The rule: the major axis is x when |dx| >= |dy|. Pixel i (0 <= i < n) sits
// at major offset i and minor offset floor((2*i*dminor + n - 1) / (2*n)),
// i.e. i*dminor/n rounded to nearest with halves toward the smaller
// coordinate, so a line and its reverse share every pixel but their ends.
template <class F> int64_t WalkLine(TPoint A, TPoint B, const TRect& Clip, F&& Plot) {
    const int64_t dx = int64_t{B.X} - A.X, dy = int64_t{B.Y} - A.Y;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool xMajor = adx >= ady;
    const int64_t n = xMajor ? adx : ady;
    if (n == 0 || IsEmpty(Clip))
        return n;
    const int64_t sM = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int64_t dms = xMajor ? dy : dx; // signed minor delta
    const int64_t aM = xMajor ? A.X : A.Y, am = xMajor ? A.Y : A.X;
    const int64_t loM = xMajor ? Clip.Left : Clip.Top, hiM = xMajor ? Clip.Right : Clip.Bottom;
    const int64_t lom = xMajor ? Clip.Top : Clip.Left, him = xMajor ? Clip.Bottom : Clip.Right;

    int64_t ia, ib;
    if (sM > 0) {
        ia = std::max<int64_t>(0, loM - aM);
        ib = std::min<int64_t>(n, hiM - aM);
    } else {
        ia = std::max<int64_t>(0, aM - hiM + 1);
        ib = std::min<int64_t>(n, aM - loM + 1);
    }
    if (ia >= ib)
        return n;

    const i128 D = i128{2} * n;
    auto offAt = [&](int64_t i) -> int64_t {
        return static_cast<int64_t>(FloorDiv(i128{2} * i * dms + n - 1, D));
    };
    int64_t ja = ia, jb = ib;
    // The minor offsets run from 0 to dms; when all of them lie inside the
    // clip (a short line within the bitmap, the usual case) nothing is cut.
    if (std::min(am, am + dms) < lom || std::max(am, am + dms) >= him) {
        if (dms >= 0) {
            ja = FirstTrue(ia, ib, [&](int64_t i) { return am + offAt(i) >= lom; });
            jb = FirstTrue(ja, ib, [&](int64_t i) { return am + offAt(i) >= him; });
        } else {
            ja = FirstTrue(ia, ib, [&](int64_t i) { return am + offAt(i) < him; });
            jb = FirstTrue(ja, ib, [&](int64_t i) { return am + offAt(i) < lom; });
        }
    }
    if (ja >= jb)
        return n;

    // Incremental form of offAt: numerator = q*D + rem, 0 <= rem < D (from
    // the start that is q = 0, rem = n - 1, without a wide division).
    int64_t q = 0, rem = n - 1;
    if (ja > 0) {
        const i128 num0 = i128{2} * ja * dms + n - 1;
        q = static_cast<int64_t>(FloorDiv(num0, D));
        rem = static_cast<int64_t>(num0 - i128{q} * D);
    }
    const int64_t d = static_cast<int64_t>(D), step = 2 * (dms < 0 ? -dms : dms);
    for (int64_t i = ja; i < jb; ++i) {
        const int64_t M = aM + sM * i, m = am + q;
        if (xMajor)
            Plot(static_cast<int32_t>(M), static_cast<int32_t>(m), i);
        else
            Plot(static_cast<int32_t>(m), static_cast<int32_t>(M), i);
        if (dms >= 0) {
            rem += step;
            if (rem >= d) {
                rem -= d;
                ++q;
            }
        } else {
            rem -= step;
            if (rem < 0) {
                rem += d;
                --q;
            }
        }
    }
    return n;
}

// Where a primitive paints: the bitmap's pixels and the clip inside it.
struct TTarget {
    uint32_t* Px;
    int32_t W;
    TRect Clip;
    uint32_t& At(int32_t x, int32_t y) const {
        return Px[std::size_t(y) * std::size_t(W) + std::size_t(x)];
    }
};

// Paints [x0, x1) of row y (already clipped).
void PaintSpan(const TTarget& T, int32_t y, int32_t x0, int32_t x1, uint32_t P, TPenMode Mode) {
    if (x0 >= x1)
        return;
    uint32_t* row = &T.At(x0, y);
    const int32_t n = x1 - x0;
    if (Mode == pmCopy) {
        std::fill(row, row + n, P);
        return;
    }
    for (int32_t k = 0; k < n; ++k)
        row[k] = Rop2(Mode, P, row[k]);
}

void PaintRect(const TTarget& T, TRect R, uint32_t P, TPenMode Mode) {
    R = Intersect(R, T.Clip);
    if (IsEmpty(R))
        return;
    for (int32_t y = R.Top; y < R.Bottom; ++y)
        PaintSpan(T, y, R.Left, R.Right, P, Mode);
}

// Pixel sets of one primitive over a window of the bitmap, so that every
// pixel is painted once even where fill, outline and wide strokes overlap.
// Values: 0 untouched, 1 brush, 2 pen.
class TMask {
public:
    TMask(const TRect& Window) : FR(Window) {
        if (IsEmpty(FR))
            return;
        // Landmark symbols and other small shapes fit the inline buffer and
        // cost no allocation.
        const std::size_t n = std::size_t(FR.Width()) * std::size_t(FR.Height());
        if (n <= FLocal.size()) {
            FM = FLocal.data();
        } else {
            FHeap.resize(n);
            FM = FHeap.data();
        }
        std::fill_n(FM, n, uint8_t{0});
    }
    TMask(const TMask&) = delete;
    TMask& operator=(const TMask&) = delete;
    const TRect& Window() const { return FR; }
    bool Inside(int32_t x, int32_t y) const {
        return x >= FR.Left && x < FR.Right && y >= FR.Top && y < FR.Bottom;
    }
    uint8_t& At(int32_t x, int32_t y) {
        return FM[std::size_t(y - FR.Top) * std::size_t(FR.Width()) + std::size_t(x - FR.Left)];
    }
    void Mark(int32_t x, int32_t y, uint8_t v) {
        if (Inside(x, y))
            At(x, y) = v;
    }
    void MarkSquare(int32_t x, int32_t y, int32_t w, uint8_t v) {
        const int64_t lo = -(w / 2);
        const int32_t x0 = static_cast<int32_t>(std::max<int64_t>(x + lo, FR.Left));
        const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(int64_t{x} + lo + w, FR.Right));
        const int32_t y0 = static_cast<int32_t>(std::max<int64_t>(y + lo, FR.Top));
        const int32_t y1 = static_cast<int32_t>(std::min<int64_t>(int64_t{y} + lo + w, FR.Bottom));
        for (int32_t yy = y0; yy < y1; ++yy)
            for (int32_t xx = x0; xx < x1; ++xx)
                At(xx, yy) = v;
    }
    void Apply(const TTarget& T, uint32_t BrushPx, uint32_t PenPx, TPenMode Mode) {
        if (IsEmpty(FR))
            return;
        for (int32_t y = FR.Top; y < FR.Bottom; ++y) {
            const uint8_t* m = &At(FR.Left, y);
            uint32_t* row = &T.At(FR.Left, y);
            for (int32_t k = 0; k < FR.Width(); ++k)
                if (m[k] != 0)
                    row[k] = Rop2(Mode, m[k] == 1 ? BrushPx : PenPx, row[k]);
        }
    }

private:
    TRect FR;
    uint8_t* FM = nullptr;
    std::array<uint8_t, 1024> FLocal;
    std::vector<uint8_t> FHeap;
};

// Saturating int32 arithmetic for rectangles built from extreme coordinates.
int32_t Sat(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

TRect GrowClip(const TRect& Clip, int32_t By) {
    return TRect{Sat(int64_t{Clip.Left} - By), Sat(int64_t{Clip.Top} - By),
                 Sat(int64_t{Clip.Right} + By), Sat(int64_t{Clip.Bottom} + By)};
}

} // namespace

// ---------------------------------------------------------------------------
// TPen, TBrush

void TPen::Changed() {
    if (OnChange)
        OnChange(this);
}
void TPen::SetColor(TColor Value) {
    if (Value != FColor) {
        FColor = Value;
        Changed();
    }
}
void TPen::SetWidth(int32_t Value) {
    Value = std::max(Value, 1);
    if (Value != FWidth) {
        FWidth = Value;
        Changed();
    }
}
void TPen::SetStyle(TPenStyle Value) {
    if (Value != FStyle) {
        FStyle = Value;
        Changed();
    }
}
void TPen::SetMode(TPenMode Value) {
    if (Value != FMode) {
        FMode = Value;
        Changed();
    }
}
void TPen::Assign(const TPersistent& Source) {
    if (const auto* p = dynamic_cast<const TPen*>(&Source)) {
        FColor = p->FColor;
        FWidth = p->FWidth;
        FStyle = p->FStyle;
        FMode = p->FMode;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

void TBrush::Changed() {
    if (OnChange)
        OnChange(this);
}
void TBrush::SetColor(TColor Value) {
    if (Value != FColor) {
        FColor = Value;
        Changed();
    }
}
void TBrush::SetStyle(TBrushStyle Value) {
    if (Value != FStyle) {
        FStyle = Value;
        Changed();
    }
}
void TBrush::Assign(const TPersistent& Source) {
    if (const auto* b = dynamic_cast<const TBrush*>(&Source)) {
        FColor = b->FColor;
        FStyle = b->FStyle;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------
// TCanvas

TCanvas::TCanvas(TBitmap& Bitmap) : FBitmap(&Bitmap) {}

TCanvas::~TCanvas() = default;

void TCanvas::Changed() {
    if (OnChange)
        OnChange(this);
}

TRect TCanvas::ClipRect() const noexcept {
    const TRect all = Rect(0, 0, FBitmap->Width(), FBitmap->Height());
    return FClipSet ? Intersect(FClip, all) : all;
}

void TCanvas::SetClipRect(const TRect& Value) noexcept {
    FClip = Value;
    FClipSet = true;
}

void TCanvas::ResetClipRect() noexcept {
    FClip = TRect{};
    FClipSet = false;
}

void TCanvas::MoveTo(int32_t X, int32_t Y) {
    FPenPos = Point(X, Y);
    FDashPhase = 0;
}

// One stroke of the current pen from A to B (B excluded). Pattern gaps take
// the brush colour when the brush is solid; wide pens stamp squares into a
// mask so that overlapping stamps paint once.
void TCanvas::Stroke(TPoint A, TPoint B) {
    const TPenStyle style = FPen.Style();
    if (style == psClear) {
        const int64_t dx = std::abs(int64_t{B.X} - A.X), dy = std::abs(int64_t{B.Y} - A.Y);
        FDashPhase = static_cast<int32_t>((FDashPhase + std::max(dx, dy)) % 24);
        return;
    }
    const TTarget t{FBitmap->Bits(), FBitmap->Width(), ClipRect()};
    const uint32_t pen = ColorToPixel(FPen.Color());
    const TPenMode mode = FPen.Mode();
    const int32_t w = FPen.Width();
    if (w > 1) {
        const TRect box = Intersect(TRect{Sat(int64_t{std::min(A.X, B.X)} - w),
                                          Sat(int64_t{std::min(A.Y, B.Y)} - w),
                                          Sat(int64_t{std::max(A.X, B.X)} + w + 1),
                                          Sat(int64_t{std::max(A.Y, B.Y)} + w + 1)},
                                    t.Clip);
        if (IsEmpty(box))
            return;
        TMask mask(box);
        WalkLine(A, B, GrowClip(box, w),
                 [&](int32_t x, int32_t y, int64_t) { mask.MarkSquare(x, y, w, 2); });
        mask.Apply(t, pen, pen, mode);
        return;
    }
    const TPattern* pat = PatternOf(style);
    if (pat == nullptr && (A.X == B.X || A.Y == B.Y)) {
        // A straight run: the pixels from A up to B, B excluded, as one span.
        const bool row = A.Y == B.Y;
        const int64_t a = row ? A.X : A.Y, b = row ? B.X : B.Y, at = row ? A.Y : A.X;
        const TRect& c = t.Clip;
        if (at < (row ? c.Top : c.Left) || at >= (row ? c.Bottom : c.Right))
            return;
        const int64_t lo = std::max<int64_t>(a < b ? a : b + 1, row ? c.Left : c.Top);
        const int64_t hi = std::min<int64_t>(a < b ? b : a + 1, row ? c.Right : c.Bottom);
        if (row)
            PaintSpan(t, static_cast<int32_t>(at), static_cast<int32_t>(lo),
                      static_cast<int32_t>(hi), pen, mode);
        else
            for (int64_t y = lo; y < hi; ++y) {
                uint32_t& d = t.At(static_cast<int32_t>(at), static_cast<int32_t>(y));
                d = mode == pmCopy ? pen : Rop2(mode, pen, d);
            }
        return;
    }
    if (pat == nullptr) {
        if (mode == pmCopy) // the usual pen: no need to read what lies below
            WalkLine(A, B, t.Clip, [&](int32_t x, int32_t y, int64_t) { t.At(x, y) = pen; });
        else
            WalkLine(A, B, t.Clip, [&](int32_t x, int32_t y, int64_t) {
                uint32_t& d = t.At(x, y);
                d = Rop2(mode, pen, d);
            });
        return;
    }
    const bool gaps = FBrush.Style() == bsSolid;
    const uint32_t back = ColorToPixel(FBrush.Color());
    const int64_t phase = FDashPhase, period = pat->Period;
    const int64_t n = WalkLine(A, B, t.Clip, [&](int32_t x, int32_t y, int64_t i) {
        const bool on = pat->On[static_cast<std::size_t>((phase + i) % period)] != 0;
        if (on || gaps) {
            uint32_t& d = t.At(x, y);
            d = Rop2(mode, on ? pen : back, d);
        }
    });
    FDashPhase = static_cast<int32_t>((phase + n) % period);
}

void TCanvas::LineTo(int32_t X, int32_t Y) {
    const TPoint b = Point(X, Y);
    Stroke(FPenPos, b);
    FPenPos = b;
    Changed();
}

void TCanvas::Polyline(std::span<const TPoint> Points) {
    if (Points.empty())
        return;
    MoveTo(Points[0].X, Points[0].Y);
    for (std::size_t k = 1; k < Points.size(); ++k) {
        Stroke(FPenPos, Points[k]);
        FPenPos = Points[k];
    }
    Changed();
}

void TCanvas::Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    if (X1 > X2)
        std::swap(X1, X2);
    if (Y1 > Y2)
        std::swap(Y1, Y2);
    if (X1 == X2 || Y1 == Y2)
        return;
    const TTarget t{FBitmap->Bits(), FBitmap->Width(), ClipRect()};
    const TPenMode mode = FPen.Mode();
    const bool pen = FPen.Style() != psClear;
    const int64_t w = pen ? FPen.Width() : 0;
    const TRect outer{X1, Y1, X2, Y2};
    const TRect inner{Sat(X1 + w), Sat(Y1 + w), Sat(X2 - w), Sat(Y2 - w)};
    const bool hasInner = inner.Left < inner.Right && inner.Top < inner.Bottom;
    if (FBrush.Style() == bsSolid && hasInner)
        PaintRect(t, inner, ColorToPixel(FBrush.Color()), mode);
    if (pen) {
        const TPoint savedPos = FPenPos;
        const int32_t savedPhase = FDashPhase;
        FDashPhase = 0;
        if (w == 1 && PatternOf(FPen.Style()) != nullptr) {
            // A closed chain round the outer pixels keeps the dash pattern running.
            const int32_t r = X2 - 1, b = Y2 - 1;
            if (r == X1 || b == Y1) {
                Stroke(Point(X1, Y1), Point(r == X1 ? X1 : X2, r == X1 ? Y2 : Y1));
            } else {
                Stroke(Point(X1, Y1), Point(r, Y1));
                Stroke(Point(r, Y1), Point(r, b));
                Stroke(Point(r, b), Point(X1, b));
                Stroke(Point(X1, b), Point(X1, Y1));
            }
        } else {
            const uint32_t p = ColorToPixel(FPen.Color());
            if (!hasInner) {
                PaintRect(t, outer, p, mode);
            } else {
                PaintRect(t, TRect{X1, Y1, X2, inner.Top}, p, mode);
                PaintRect(t, TRect{X1, inner.Bottom, X2, Y2}, p, mode);
                PaintRect(t, TRect{X1, inner.Top, inner.Left, inner.Bottom}, p, mode);
                PaintRect(t, TRect{inner.Right, inner.Top, X2, inner.Bottom}, p, mode);
            }
        }
        FPenPos = savedPos;
        FDashPhase = savedPhase;
    }
    Changed();
}

void TCanvas::FillRect(const TRect& R) {
    if (FBrush.Style() == bsSolid) {
        TRect r = R;
        if (r.Left > r.Right)
            std::swap(r.Left, r.Right);
        if (r.Top > r.Bottom)
            std::swap(r.Top, r.Bottom);
        const TTarget t{FBitmap->Bits(), FBitmap->Width(), ClipRect()};
        PaintRect(t, r, ColorToPixel(FBrush.Color()), pmCopy);
    }
    Changed();
}

void TCanvas::FrameRect(const TRect& R) {
    TRect r = R;
    if (r.Left > r.Right)
        std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom)
        std::swap(r.Top, r.Bottom);
    if (!IsEmpty(r)) {
        const TTarget t{FBitmap->Bits(), FBitmap->Width(), ClipRect()};
        const uint32_t p = ColorToPixel(FBrush.Color());
        if (r.Width() <= 2 || r.Height() <= 2) {
            PaintRect(t, r, p, pmCopy);
        } else {
            PaintRect(t, TRect{r.Left, r.Top, r.Right, r.Top + 1}, p, pmCopy);
            PaintRect(t, TRect{r.Left, r.Bottom - 1, r.Right, r.Bottom}, p, pmCopy);
            PaintRect(t, TRect{r.Left, r.Top + 1, r.Left + 1, r.Bottom - 1}, p, pmCopy);
            PaintRect(t, TRect{r.Right - 1, r.Top + 1, r.Right, r.Bottom - 1}, p, pmCopy);
        }
    }
    Changed();
}

void TCanvas::Polygon(std::span<const TPoint> Points) {
    if (Points.size() < 2)
        return;
    const TRect clip = ClipRect();
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (const TPoint& p : Points) {
        minX = std::min(minX, p.X);
        minY = std::min(minY, p.Y);
        maxX = std::max(maxX, p.X);
        maxY = std::max(maxY, p.Y);
    }
    const bool pen = FPen.Style() != psClear;
    const int32_t w = pen ? FPen.Width() : 0;
    const TRect box = Intersect(TRect{Sat(int64_t{minX} - w), Sat(int64_t{minY} - w),
                                      Sat(int64_t{maxX} + w + 1), Sat(int64_t{maxY} + w + 1)},
                                clip);
    if (IsEmpty(box)) {
        Changed();
        return;
    }
    TMask mask(box);
    const std::size_t np = Points.size();

    if (FBrush.Style() == bsSolid) {
        // Alternate fill on the lattice points: an edge counts on row y when
        // min(y0, y1) <= y < max(y0, y1); on a row, x is inside from the
        // ceiling of one crossing up to (excluding) the ceiling of the next.
        // At most one crossing per edge: a few on the stack for the usual
        // small polygon.
        std::array<int64_t, 16> local;
        std::vector<int64_t> heap(np > local.size() ? np : 0);
        int64_t* const xs = np > local.size() ? heap.data() : local.data();
        for (int32_t y = box.Top; y < box.Bottom; ++y) {
            std::size_t nx = 0;
            for (std::size_t k = 0; k < np; ++k) {
                const TPoint& a = Points[k];
                const TPoint& b = Points[(k + 1) % np];
                if (a.Y == b.Y)
                    continue;
                const bool down = a.Y < b.Y;
                const TPoint& lo = down ? a : b;
                const TPoint& hi = down ? b : a;
                if (y < lo.Y || y >= hi.Y)
                    continue;
                // x = lo.X + (y - lo.Y) * (hi.X - lo.X) / (hi.Y - lo.Y), rounded up.
                const int64_t dy = int64_t{y} - lo.Y, dx = int64_t{hi.X} - lo.X;
                const int64_t den = int64_t{hi.Y} - lo.Y;
                constexpr int64_t small = int64_t{1} << 31;
                xs[nx++] = dy < small && dx > -small && dx < small
                               ? lo.X - FloorDiv64(-dy * dx, den)
                               : lo.X - static_cast<int64_t>(FloorDiv(-i128{dy} * dx, den));
            }
            std::sort(xs, xs + nx);
            for (std::size_t k = 0; k + 1 < nx; k += 2) {
                const int64_t x0 = std::max<int64_t>(xs[k], box.Left);
                const int64_t x1 = std::min<int64_t>(xs[k + 1], box.Right);
                for (int64_t x = x0; x < x1; ++x)
                    mask.At(static_cast<int32_t>(x), y) = 1;
            }
        }
    }

    if (pen) {
        const TPattern* pat = w == 1 ? PatternOf(FPen.Style()) : nullptr;
        const bool gaps = FBrush.Style() == bsSolid;
        int64_t phase = 0;
        const TRect walkClip = GrowClip(box, w);
        for (std::size_t k = 0; k < np; ++k) {
            const TPoint a = Points[k], b = Points[(k + 1) % np];
            const int64_t n = WalkLine(a, b, walkClip, [&](int32_t x, int32_t y, int64_t i) {
                if (w > 1) {
                    mask.MarkSquare(x, y, w, 2);
                } else if (pat == nullptr ||
                           pat->On[static_cast<std::size_t>((phase + i) % pat->Period)]) {
                    mask.Mark(x, y, 2);
                } else if (gaps) {
                    mask.Mark(x, y, 1);
                }
            });
            if (pat != nullptr)
                phase = (phase + n) % pat->Period;
        }
    }
    const TTarget t{FBitmap->Bits(), FBitmap->Width(), clip};
    mask.Apply(t, ColorToPixel(FBrush.Color()), ColorToPixel(FPen.Color()), FPen.Mode());
    Changed();
}

void TCanvas::Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    if (X1 > X2)
        std::swap(X1, X2);
    if (Y1 > Y2)
        std::swap(Y1, Y2);
    const int64_t W = int64_t{X2} - X1, H = int64_t{Y2} - Y1;
    const TRect clip = ClipRect();
    if (W == 0 || H == 0 || IsEmpty(clip)) {
        Changed();
        return;
    }
    // Row y's span [l, r]: pixel centres inside the inscribed ellipse, in
    // doubled coordinates so that the shape is exactly symmetric; a row
    // that would be empty keeps its middle pixel (or pair), so the ellipse
    // touches all four sides of its box.
    auto span = [&](int64_t y, int64_t& l, int64_t& r) -> bool {
        if (y < Y1 || y >= Y2)
            return false;
        const double u = double(2 * (y - Y1) + 1 - H) / double(H);
        const double hw2 = double(W) * std::sqrt(std::max(0.0, 1.0 - u * u));
        int64_t a = static_cast<int64_t>(std::ceil((double(W - 1) - hw2) / 2));
        int64_t b = static_cast<int64_t>(std::floor((double(W - 1) + hw2) / 2));
        if (a > b) {
            a = (W - 1) / 2;
            b = W / 2;
        }
        l = X1 + std::max<int64_t>(a, 0);
        r = X1 + std::min<int64_t>(b, W - 1);
        return true;
    };
    const bool pen = FPen.Style() != psClear;
    const int64_t w = pen ? FPen.Width() : 0;
    const bool fill = FBrush.Style() == bsSolid;
    const TTarget t{FBitmap->Bits(), FBitmap->Width(), clip};
    const uint32_t penPx = ColorToPixel(FPen.Color()), brushPx = ColorToPixel(FBrush.Color());
    const TPenMode mode = FPen.Mode();
    auto paint = [&](int64_t y, int64_t a, int64_t b, uint32_t p) { // [a, b] inclusive
        a = std::max<int64_t>(a, clip.Left);
        b = std::min<int64_t>(b, int64_t{clip.Right} - 1);
        if (a <= b)
            PaintSpan(t, static_cast<int32_t>(y), static_cast<int32_t>(a),
                      static_cast<int32_t>(b + 1), p, mode);
    };
    const int64_t y0 = std::max<int64_t>(Y1, clip.Top), y1 = std::min<int64_t>(Y2, clip.Bottom);
    for (int64_t y = y0; y < y1; ++y) {
        int64_t l = 0, r = -1;
        span(y, l, r);
        // Interior: w pixels in from the row's ends and covered by the rows w above and below.
        int64_t il = l + w, ir = r - w;
        if (w > 0) {
            int64_t la = 0, ra = -1, lb = 0, rb = -1;
            if (span(y - w, la, ra) && span(y + w, lb, rb)) {
                il = std::max({il, la, lb});
                ir = std::min({ir, ra, rb});
            } else {
                il = 1;
                ir = 0;
            }
        }
        if (il > ir) { // all outline
            paint(y, l, r, penPx);
            continue;
        }
        if (pen) {
            paint(y, l, il - 1, penPx);
            paint(y, ir + 1, r, penPx);
        }
        if (fill)
            paint(y, il, ir, brushPx);
    }
    Changed();
}

TColor TCanvas::Pixels(int32_t X, int32_t Y) const {
    if (X < 0 || Y < 0 || X >= FBitmap->Width() || Y >= FBitmap->Height())
        return 0xFFFFFFFFu;
    return PixelToColor(
        FBitmap->Bits()[std::size_t(Y) * std::size_t(FBitmap->Width()) + std::size_t(X)]);
}

void TCanvas::SetPixels(int32_t X, int32_t Y, TColor Color) {
    const TRect c = ClipRect();
    if (X < c.Left || Y < c.Top || X >= c.Right || Y >= c.Bottom)
        return;
    FBitmap->Bits()[std::size_t(Y) * std::size_t(FBitmap->Width()) + std::size_t(X)] =
        ColorToPixel(Color);
    Changed();
}

void TCanvas::TextOut(int32_t X, int32_t Y, std::string_view Utf8) {
    const int32_t width = detail::DrawText(*FBitmap, ClipRect(), FFont, X, Y, Utf8,
                                           FBrush.Style() == bsSolid, FBrush.Color());
    MoveTo(Sat(int64_t{X} + width), Y);
    Changed();
}

int32_t TCanvas::TextWidth(std::string_view Utf8) {
    return detail::TextExtent(FFont, Utf8).cx;
}

int32_t TCanvas::TextHeight(std::string_view Utf8) {
    return detail::TextExtent(FFont, Utf8).cy;
}

TSize TCanvas::TextExtent(std::string_view Utf8) {
    return detail::TextExtent(FFont, Utf8);
}

void TCanvas::CopyRect(const TRect& Dest, const TCanvas& Source, const TRect& SourceRect) {
    const TRect clip = ClipRect();
    StretchBlt(*FBitmap, Dest, *Source.FBitmap, SourceRect, FStretchMode, FCopyMode, &clip);
    Changed();
}

void TCanvas::Draw(int32_t X, int32_t Y, const TBitmap& Graphic) {
    const TRect clip = ClipRect();
    const TRect d{X, Y, Sat(int64_t{X} + Graphic.Width()), Sat(int64_t{Y} + Graphic.Height())};
    StretchBlt(*FBitmap, d, Graphic, Rect(0, 0, Graphic.Width(), Graphic.Height()), COLORONCOLOR,
               FCopyMode, &clip);
    Changed();
}

void TCanvas::StretchDraw(const TRect& R, const TBitmap& Graphic) {
    const TRect clip = ClipRect();
    StretchBlt(*FBitmap, R, Graphic, Rect(0, 0, Graphic.Width(), Graphic.Height()), FStretchMode,
               FCopyMode, &clip);
    Changed();
}

} // namespace cartaris
