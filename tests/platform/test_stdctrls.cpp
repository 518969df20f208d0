// The standard controls: their pictures, speed-button groups, the combo
// box's choice, and what an observing host learns.
#include "Plt_graphics.h"
#include "Plt_stdctrls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cartaris {

namespace {

TColor PixelAt(TCustomControl& C, int32_t X, int32_t Y) {
    return PixelToColor(C.Surface().ScanLine(Y)[X]);
}

struct Recorder : TControlObserver {
    std::vector<std::pair<TObservedControl*, TControlChange>> Seen;
    std::vector<TObservedControl*> Gone;
    void Changed(TObservedControl& C, TControlChange What) override { Seen.emplace_back(&C, What); }
    void Detached(TObservedControl& C) override { Gone.push_back(&C); }
};
using Notices = std::vector<std::pair<TObservedControl*, TControlChange>>;

TEST(Panel, FlatFillInsideABevel) {
    TPanel p(nullptr);
    EXPECT_EQ(p.BoundsRect(), Rect(0, 0, 185, 41));
    p.SetBounds(0, 0, 20, 10);
    p.Repaint();
    EXPECT_EQ(PixelAt(p, 5, 5), 0xF0F0F0u);
    EXPECT_EQ(PixelAt(p, 5, 0), 0xFFFFFFu); // raised: lit top and left
    EXPECT_EQ(PixelAt(p, 0, 5), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(p, 5, 9), 0xA0A0A0u); //   shaded bottom and right
    EXPECT_EQ(PixelAt(p, 19, 5), 0xA0A0A0u);
    p.SetBevelOuter(bvLowered);
    p.SetColor(0x336699);
    p.Repaint();
    EXPECT_EQ(PixelAt(p, 5, 0), 0xA0A0A0u);
    EXPECT_EQ(PixelAt(p, 19, 5), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(p, 5, 5), 0x336699u);
    p.SetBevelOuter(bvNone);
    p.Repaint();
    EXPECT_EQ(PixelAt(p, 0, 0), 0x336699u);
}

// Buttons on panels: a, b, c in group 1 and d in group 2 on one panel, e in
// group 1 on another.
class ButtonGroup : public ::testing::Test {
protected:
    void SetUp() override {
        for (TSpeedButton* b : {&a, &b, &c, &d})
            b->SetParent(&panel);
        e.SetParent(&other);
        for (TSpeedButton* b : {&a, &b, &c, &e})
            b->SetGroupIndex(1);
        d.SetGroupIndex(2);
    }
    std::vector<bool> Downs() const { return {a.Down(), b.Down(), c.Down(), d.Down(), e.Down()}; }
    void ClickAt(TSpeedButton& B, int32_t X, int32_t Y) {
        B.HostMouseDown(mbLeft, {}, 5, 5);
        B.HostMouseUp(mbLeft, {}, X, Y);
    }

    TPanel panel{nullptr}, other{nullptr};
    TSpeedButton a{nullptr}, b{nullptr}, c{nullptr}, d{nullptr}, e{nullptr};
};

TEST_F(ButtonGroup, DownIsExclusiveWithinGroupAndParent) {
    a.SetDown(true);
    d.SetDown(true);
    e.SetDown(true);
    EXPECT_EQ(Downs(), (std::vector<bool>{true, false, false, true, true}));
    b.SetDown(true);
    EXPECT_EQ(Downs(), (std::vector<bool>{false, true, false, true, true}));
    b.SetDown(false); // the down button of a group stays down...
    EXPECT_TRUE(b.Down());
    b.SetAllowAllUp(true); // ...unless all may be up
    b.SetDown(false);
    EXPECT_FALSE(b.Down());

    TSpeedButton loose(nullptr); // no group: never down
    loose.SetDown(true);
    EXPECT_FALSE(loose.Down());
    d.SetGroupIndex(0);
    EXPECT_FALSE(d.Down());
    // Joining a group while down raises that group's down button.
    c.SetDown(true);
    d.SetGroupIndex(1);
    d.SetDown(true);
    EXPECT_EQ(Downs(), (std::vector<bool>{false, false, false, true, true}));
}

TEST_F(ButtonGroup, ClicksPressTheButtonAndReport) {
    int clicks = 0;
    a.OnClick = [&](TObject* s) { clicks += s == &a; };
    b.SetDown(true);
    ClickAt(a, 30, 5); // released outside: no click
    EXPECT_EQ(Downs(), (std::vector<bool>{false, true, false, false, false}));
    EXPECT_EQ(clicks, 0);
    ClickAt(a, 5, 5);
    EXPECT_EQ(Downs(), (std::vector<bool>{true, false, false, false, false}));
    EXPECT_EQ(clicks, 1);
    a.UserClick(); // down already: stays down, reports
    EXPECT_TRUE(a.Down());
    EXPECT_EQ(clicks, 2);
    a.SetAllowAllUp(true);
    a.UserClick(); // with all up allowed a click raises it
    EXPECT_FALSE(a.Down());
    EXPECT_EQ(clicks, 3);

    a.SetEnabled(false);
    a.UserClick();
    ClickAt(a, 5, 5);
    EXPECT_FALSE(a.Down());
    EXPECT_EQ(clicks, 3);
}

TEST_F(ButtonGroup, ObserversLearnEveryChange) {
    Recorder ra, rb;
    a.SetObserver(&ra);
    b.SetObserver(&rb);
    a.SetDown(true);
    b.UserClick(); // b goes down, a comes up
    EXPECT_EQ(ra.Seen, (Notices{{&a, ccDown}, {&a, ccDown}}));
    EXPECT_EQ(rb.Seen, (Notices{{&b, ccDown}}));
    EXPECT_TRUE(b.Down());

    ra.Seen.clear();
    a.SetBounds(1, 2, 30, 30);
    a.SetBounds(1, 2, 30, 30); // no change, no notice
    a.SetEnabled(false);
    a.SetVisible(false);
    a.SetFlat(true);
    a.SetNumGlyphs(2);
    a.SetGlyph(TBitmap(4, 2));
    EXPECT_EQ(ra.Seen, (Notices{{&a, ccBounds},
                                {&a, ccEnabled},
                                {&a, ccVisible},
                                {&a, ccAppearance},
                                {&a, ccAppearance},
                                {&a, ccGlyph}}));

    Recorder other;
    a.SetObserver(&other);
    EXPECT_EQ(ra.Gone, std::vector<TObservedControl*>{&a});
    {
        TSpeedButton brief(nullptr);
        brief.SetObserver(&other);
    }
    EXPECT_EQ(other.Gone.size(), 1u);
    a.SetObserver(nullptr);
    EXPECT_EQ(other.Gone.size(), 2u);
    b.SetObserver(nullptr); // rb goes before b
}

// A 40 x 20 glyph: a red square on the normal half, a grey one on the
// disabled half, magenta around them (the bottom-left pixel: transparent).
std::unique_ptr<TBitmap> TwoGlyphs() {
    auto g = std::make_unique<TBitmap>(40, 20);
    TCanvas& c = g->Canvas();
    c.Brush().SetColor(clFuchsia);
    c.FillRect(Rect(0, 0, 40, 20));
    c.Brush().SetColor(clRed);
    c.FillRect(Rect(5, 5, 15, 15));
    c.Brush().SetColor(clGray);
    c.FillRect(Rect(25, 5, 35, 15));
    return g;
}

TEST(SpeedButton, DrawsItsGlyphCentredAndItsState) {
    TSpeedButton b(nullptr);
    EXPECT_EQ(b.BoundsRect(), Rect(0, 0, 23, 22));
    b.SetBounds(0, 0, 26, 26);
    b.SetFlat(true);
    b.SetGroupIndex(1);
    b.SetNumGlyphs(2);
    b.SetGlyph(*TwoGlyphs());
    b.Repaint();
    // Up and flat: no frame; the glyph's 20 x 20 cell starts at (3, 3).
    EXPECT_EQ(PixelAt(b, 0, 0), 0xF0F0F0u);
    EXPECT_EQ(PixelAt(b, 25, 25), 0xF0F0F0u);
    EXPECT_EQ(PixelAt(b, 3 + 5, 3 + 5), clRed);
    EXPECT_EQ(PixelAt(b, 3 + 14, 3 + 14), clRed);
    EXPECT_EQ(PixelAt(b, 3 + 4, 3 + 4), 0xF0F0F0u); // transparent
    EXPECT_EQ(PixelAt(b, 3 + 15, 3 + 5), 0xF0F0F0u);

    // Down: a sunken frame and the glyph one pixel lower right.
    b.SetDown(true);
    b.Repaint();
    EXPECT_EQ(PixelAt(b, 0, 0), 0xA0A0A0u);
    EXPECT_EQ(PixelAt(b, 25, 25), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(b, 4 + 14, 4 + 14), clRed);
    EXPECT_EQ(PixelAt(b, 4 + 4, 4 + 4), 0xF0F0F0u);

    // Disabled: the second picture.
    b.SetEnabled(false);
    b.Repaint();
    EXPECT_EQ(PixelAt(b, 4 + 10, 4 + 10), clGray);

    // Not flat and up: a raised frame; held by the mouse: sunken.
    TSpeedButton plain(nullptr);
    plain.Repaint();
    EXPECT_EQ(PixelAt(plain, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(plain, 22, 21), 0xA0A0A0u);
    plain.HostMouseDown(mbLeft, {}, 3, 3);
    plain.Repaint();
    EXPECT_EQ(PixelAt(plain, 0, 0), 0xA0A0A0u);
    plain.HostMouseUp(mbLeft, {}, 3, 3);
    plain.Repaint();
    EXPECT_EQ(PixelAt(plain, 0, 0), 0xFFFFFFu);
}

TEST(ComboBox, OnlyTheUsersChoiceReportsAChange) {
    Recorder r; // outlives the box it observes
    TComboBox cb(nullptr);
    cb.SetObserver(&r);
    int changes = 0;
    cb.OnChange = [&](TObject* s) { changes += s == &cb; };
    EXPECT_EQ(cb.AddItem("Alps"), 0);
    EXPECT_EQ(cb.AddItem("Europe"), 1);
    EXPECT_EQ(cb.ItemIndex(), -1);
    EXPECT_EQ(cb.Text(), "");

    cb.SetItemIndex(1);
    EXPECT_EQ(cb.Text(), "Europe");
    cb.SetItemIndex(2); // outside the items: none chosen
    EXPECT_EQ(cb.ItemIndex(), -1);
    EXPECT_EQ(changes, 0);

    EXPECT_TRUE(cb.UserSelect(0));
    EXPECT_TRUE(cb.UserSelect(0)); // the same item chosen again reports again
    EXPECT_EQ(cb.ItemIndex(), 0);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(cb.UserSelect(2));
    EXPECT_FALSE(cb.UserSelect(-1));
    cb.SetEnabled(false);
    EXPECT_FALSE(cb.UserSelect(1));
    EXPECT_EQ(cb.ItemIndex(), 0);
    EXPECT_EQ(changes, 2);

    cb.ClearItems();
    EXPECT_EQ(cb.ItemIndex(), -1);
    EXPECT_EQ(r.Seen, (Notices{{&cb, ccItems},
                               {&cb, ccItems},
                               {&cb, ccItemIndex},
                               {&cb, ccItemIndex},
                               {&cb, ccItemIndex},
                               {&cb, ccEnabled},
                               {&cb, ccItems},
                               {&cb, ccItemIndex}}));
}

TEST(ComboBox, DrawsAFieldWithTheChosenTextAndAnArrow) {
    TComboBox cb(nullptr);
    EXPECT_EQ(cb.BoundsRect(), Rect(0, 0, 145, 21));
    cb.AddItem("Sample map");
    auto darkInField = [&cb] { // pixels of text (smoothed, so not all black)
        int n = 0;
        for (int32_t y = 1; y < 20; ++y)
            for (int32_t x = 2; x < 127; ++x)
                n += (PixelAt(cb, x, y) & 0xFF) < 0x60;
        return n;
    };
    cb.Repaint();
    EXPECT_EQ(PixelAt(cb, 0, 0), 0x7A7A7Au);   // frame
    EXPECT_EQ(PixelAt(cb, 3, 3), clWhite);     // field
    EXPECT_EQ(PixelAt(cb, 130, 3), 0xF0F0F0u); // arrow button
    EXPECT_EQ(PixelAt(cb, 135, 8), clBlack);   // arrow, widest row
    EXPECT_EQ(PixelAt(cb, 132, 8), clBlack);
    EXPECT_EQ(PixelAt(cb, 135, 11), clBlack); //   its point
    EXPECT_EQ(PixelAt(cb, 134, 11), 0xF0F0F0u);
    EXPECT_EQ(darkInField(), 0);

    cb.SetItemIndex(0);
    cb.Repaint();
    EXPECT_GT(darkInField(), 10);

    cb.SetEnabled(false);
    cb.Repaint();
    EXPECT_EQ(PixelAt(cb, 3, 3), 0xF0F0F0u);
    EXPECT_EQ(PixelAt(cb, 135, 8), 0xA0A0A0u);
    EXPECT_EQ(darkInField(), 0);
}

} // namespace

} // namespace cartaris
