/*
 * Tests controls built on the component classes: edge alignment inside a parent, parent links kept
 * apart from ownership, bounds changes gated by OnCanResize, the mouse sequence driven through the
 * Host* entry points, and custom controls that create their surface on demand, paint into it and
 * report to an attached THostSurface. TProbe, TSurface and TPainter record each framework call in
 * a string log so a test can compare the exact order with an expected list. Child builds an owned
 * control with a size and alignment and then parents it, which brings it into the parent's layout.
 */
#include "Plt_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace cartaris;

namespace {

std::string Str(const TRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) +
           "," + std::to_string(r.Bottom);
}

// The parent is also the owner, so the control is deleted with it; SetParent comes last so size
// and alignment are already in place when the control joins the layout.
TControl* Child(TWinControl& parent, TAlign align, int32_t w, int32_t h) {
    auto* c = MakeOwned<TControl>(&parent);
    c->SetBounds(0, 0, w, h);
    c->SetAlign(align);
    c->SetParent(&parent);
    return c;
}

// --- Layout -----------------------------------------------------------------

TEST(Controls, AlignmentLaysOutEdgesThenClient) {
    TWinControl form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    TControl* client = Child(form, alClient, 5, 5); // joins first, placed last
    TControl* top = Child(form, alTop, 50, 10);
    TControl* bottom = Child(form, alBottom, 50, 20);
    TControl* left = Child(form, alLeft, 30, 5);
    TControl* right = Child(form, alRight, 40, 5);
    TControl* free = Child(form, alNone, 7, 8);
    free->SetLeft(3);

    // In the 200 by 100 form top takes rows 0..10 and bottom 80..100 across the full width, left
    // and right share the band 10..80 with widths 30 and 40 (right starts at 200-40 = 160), and
    // client gets what is left, 30..160.
    EXPECT_EQ(Str(top->BoundsRect()), "0,0,200,10");
    EXPECT_EQ(Str(bottom->BoundsRect()), "0,80,200,100");
    EXPECT_EQ(Str(left->BoundsRect()), "0,10,30,80");
    EXPECT_EQ(Str(right->BoundsRect()), "160,10,200,80");
    EXPECT_EQ(Str(client->BoundsRect()), "30,10,160,80");
    EXPECT_EQ(Str(free->BoundsRect()), "3,0,10,8");

    form.SetWidth(300); // the parent's size change realigns
    // Right is pinned to the new edge at 300-40 = 260 and client stretches to meet it.
    EXPECT_EQ(Str(right->BoundsRect()), "260,10,300,80");
    EXPECT_EQ(Str(client->BoundsRect()), "30,10,260,80");

    top->SetHeight(30); // so does a child's
    EXPECT_EQ(Str(left->BoundsRect()), "0,30,30,80");
    top->SetVisible(false); // hidden controls take no room
    EXPECT_EQ(Str(left->BoundsRect()), "0,0,30,80");
    bottom->SetAlign(alNone); // stays where it was, the rest fills its place
    EXPECT_EQ(Str(bottom->BoundsRect()), "0,80,300,100");
    EXPECT_EQ(Str(client->BoundsRect()), "30,0,260,100");
    delete left; // leaving the parent also realigns
    EXPECT_EQ(Str(client->BoundsRect()), "0,0,260,100");
}

TEST(Controls, ControlsOnOneEdgeStackInOrderAndOverflowGivesZeroSize) {
    TWinControl panel(nullptr);
    panel.SetBounds(0, 0, 100, 25);
    TControl* a = Child(panel, alTop, 1, 10);
    TControl* b = Child(panel, alTop, 1, 10);
    TControl* c = Child(panel, alTop, 1, 10); // joins at Top 0: after a, before b
    TControl* fill = Child(panel, alClient, 1, 1);
    EXPECT_EQ(a->Top(), 0);
    EXPECT_EQ(c->Top(), 10);
    EXPECT_EQ(b->Top(), 20);
    // Three rows of 10 reach 30 in a 25-high panel, so fill starts at 30 and its height, 25-30, is
    // clamped to 0 instead of going negative.
    EXPECT_EQ(fill->Top(), 30);
    EXPECT_EQ(fill->Height(), 0);
    a->SetHeight(5);
    EXPECT_EQ(c->Top(), 5);
    EXPECT_EQ(b->Top(), 15);
    // With a at 5 the rows end at 25, so fill's height is 25-25 = 0.
    EXPECT_EQ(fill->Height(), 0);
    panel.SetHeight(40);
    // With height 40 fill gets the remaining 40-25 = 15 from Top 25.
    EXPECT_EQ(Str(fill->BoundsRect()), "0,25,100,40");
}

TEST(Controls, ParentsDoNotOwnAndNeverLoop) {
    auto outer = std::make_unique<TWinControl>(nullptr);
    auto inner = std::make_unique<TWinControl>(nullptr);
    auto leaf = std::make_unique<TControl>(nullptr);
    inner->SetParent(outer.get());
    leaf->SetParent(inner.get());
    EXPECT_EQ(outer->Controls(0), inner.get());
    EXPECT_EQ(outer->Controls(1), nullptr);
    // Making a control the parent of its own parent, or of itself, would form a loop and is
    // refused.
    EXPECT_THROW(outer->SetParent(inner.get()), EInvalidOperation);
    EXPECT_THROW(inner->SetParent(inner.get()), EInvalidOperation);

    // Parent and owner are separate: inner has no owner here, so destroying it only detaches leaf
    // and removes inner from outer's list.
    inner.reset(); // its child stays alive, without parent
    EXPECT_EQ(leaf->Parent(), nullptr);
    EXPECT_EQ(outer->ControlCount(), 0);
    leaf->SetParent(outer.get());
    outer.reset();
    EXPECT_EQ(leaf->Parent(), nullptr);
}

TEST(Controls, BoundsResizeAndCanResize) {
    TControl c(nullptr);
    std::vector<std::string> log;
    c.OnResize = [&](TObject* s) {
        EXPECT_EQ(s, &c);
        log.push_back("resize " + std::to_string(c.Width()));
    };
    bool allow = true;
    // The handler sees the requested width, may change it, and may veto the whole change through
    // ok.
    c.OnCanResize = [&](TObject*, int32_t& w, int32_t&, bool& ok) {
        log.push_back("can " + std::to_string(w));
        w = std::min(w, 100);
        ok = allow;
    };
    c.SetBounds(1, 2, 50, 40);
    c.SetLeft(9); // a move is no resize
    c.SetWidth(500);
    // SetBounds asks with width 50 and then reports the resize; SetLeft only moves, so neither
    // handler runs; SetWidth(500) is cut to 100 by the handler, so the control ends 100 wide from
    // Left 9, giving Right 109.
    EXPECT_EQ(log, (std::vector<std::string>{"can 50", "resize 50", "can 500", "resize 100"}));
    EXPECT_EQ(Str(c.BoundsRect()), "9,2,109,42");

    allow = false; // a refusal drops the whole change, the move included
    c.SetBounds(0, 0, 60, 60);
    EXPECT_EQ(Str(c.BoundsRect()), "9,2,109,42");

    c.OnCanResize = nullptr;
    c.SetHeight(-5);
    // A negative height is clamped to zero, and the client rect follows the clamped size.
    EXPECT_EQ(c.Height(), 0);
    EXPECT_EQ(Str(c.ClientRect()), "0,0,100,0");
}

TEST(Controls, Defaults) {
    TControl c(nullptr);
    EXPECT_EQ(c.DragCursor(), crDrag);
    EXPECT_EQ(c.DragMode(), dmManual);
    EXPECT_EQ(c.Cursor(), crDefault);
    EXPECT_EQ(c.Align(), alNone);
    EXPECT_TRUE(c.Visible());
    EXPECT_TRUE(c.Enabled());
    EXPECT_TRUE(c.ParentShowHint());
    EXPECT_FALSE(c.ShowHint());
    // The mouse tests remove csClickEvents or csDoubleClicks from this starting set.
    EXPECT_EQ(c.ControlStyle(),
              (TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks}));
}

// --- Mouse ------------------------------------------------------------------

// Logs the handlers and events in the order the framework calls them.
class TProbe : public TControl {
public:
    // The 100 by 50 size lets the mouse cases release just inside and just outside the control's
    // area.
    explicit TProbe(TComponent* AOwner) : TControl(AOwner) {
        SetBounds(0, 0, 100, 50);
        OnClick = [this](TObject*) { Log.push_back("click"); };
        OnDblClick = [this](TObject*) { Log.push_back("dblclick"); };
        OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int32_t, int32_t) {
            Log.push_back("down" + Btn(b) + Sh(s));
        };
        OnMouseUp = [this](TObject*, TMouseButton b, TShiftState s, int32_t, int32_t) {
            Log.push_back("up" + Btn(b) + Sh(s));
        };
        OnMouseMove = [this](TObject*, TShiftState s, int32_t, int32_t) {
            Log.push_back("move" + Sh(s));
        };
    }
    std::vector<std::string> Log;
    int Captures = 0;

protected:
    // Logs whether the control already holds capture before the base MouseDown runs, showing when
    // capture is taken relative to this virtual call.
    void MouseDown(TMouseButton b, TShiftState s, int32_t x, int32_t y) override {
        Log.push_back(MouseCapture() ? "[captured]" : "[free]");
        TControl::MouseDown(b, s, x, y);
    }
    // Counts every change, gaining and losing capture alike.
    void CaptureChanged() override { ++Captures; }

private:
    static std::string Btn(TMouseButton b) {
        return b == mbLeft ? " L" : b == mbRight ? " R" : " M";
    }
    static std::string Sh(TShiftState s) {
        std::string r;
        if (s.Contains(ssLeft))
            r += " +left";
        if (s.Contains(ssCtrl))
            r += " +ctrl";
        if (s.Contains(ssDouble))
            r += " +double";
        return r;
    }
};

using Log = std::vector<std::string>;

TEST(ControlsMouse, PressReleaseClickOrder) {
    struct TCase {
        const char* Name;
        TMouseButton Button;
        int32_t UpX, UpY;
        bool ClickEvents;
        Log Want;
    };
    // The release point decides the click: (99,49) is the last pixel of the 100 by 50 area and
    // still clicks, while x 100 or y -1 fall outside; the left press shows +left although the host
    // passed no shift state, and the right button holds no capture when MouseDown runs and never
    // clicks.
    const TCase cases[] = {
        {"inside", mbLeft, 10, 10, true, {"[captured]", "down L +left", "click", "up L"}},
        {"last pixel", mbLeft, 99, 49, true, {"[captured]", "down L +left", "click", "up L"}},
        {"right edge", mbLeft, 100, 10, true, {"[captured]", "down L +left", "up L"}},
        {"above", mbLeft, 10, -1, true, {"[captured]", "down L +left", "up L"}},
        {"no click events", mbLeft, 10, 10, false, {"[captured]", "down L +left", "up L"}},
        {"right button", mbRight, 10, 10, true, {"[free]", "down R", "up R"}},
    };
    for (const TCase& c : cases) {
        TProbe p(nullptr);
        if (!c.ClickEvents)
            p.SetControlStyle(p.ControlStyle() - TControlStyle{csClickEvents});
        p.HostMouseDown(c.Button, {}, 10, 10);
        // The host may still report the released button; handlers do not see it.
        p.HostMouseUp(c.Button, {c.Button == mbLeft ? ssLeft : ssRight}, c.UpX, c.UpY);
        EXPECT_EQ(p.Log, c.Want) << c.Name;
        // Capture is gone after every case, whether or not a click fired.
        EXPECT_FALSE(p.MouseCapture()) << c.Name;
    }
}

TEST(ControlsMouse, DoubleClickSequence) {
    TProbe p(nullptr);
    p.HostMouseDown(mbLeft, {}, 5, 5);
    p.HostMouseUp(mbLeft, {}, 5, 5);
    // The double click raises OnDblClick first and then a press whose shift state carries ssDouble
    // and the host's ssCtrl.
    p.HostDblClick(mbLeft, {ssCtrl}, 5, 5);
    p.HostMouseMove({ssLeft}, 6, 5);
    p.HostMouseUp(mbLeft, {}, 6, 5); // no second click after a double click
    EXPECT_EQ(p.Log, (Log{"[captured]", "down L +left", "click", "up L", "dblclick", "[captured]",
                          "down L +left +ctrl +double", "move +left", "up L"}));
    // Capture was taken and dropped once for each of the two presses, so the hook ran four times.
    EXPECT_EQ(p.Captures, 4);

    TProbe q(nullptr); // without csDoubleClicks the second press is a plain one
    q.SetControlStyle(q.ControlStyle() - TControlStyle{csDoubleClicks});
    q.HostDblClick(mbLeft, {}, 5, 5);
    q.HostMouseUp(mbLeft, {}, 5, 5);
    EXPECT_EQ(q.Log, (Log{"[captured]", "down L +left", "click", "up L"}));
}

TEST(ControlsMouse, DisabledControlIgnoresInputAndDropsCapture) {
    TProbe p(nullptr);
    p.HostMouseDown(mbLeft, {}, 5, 5);
    EXPECT_TRUE(p.MouseCapture());
    // Disabling drops the held capture at once and cancels the pending click; the up, move, double
    // click and wheel that follow are all ignored.
    p.SetEnabled(false);
    EXPECT_FALSE(p.MouseCapture());
    p.HostMouseUp(mbLeft, {}, 5, 5);
    p.HostMouseMove({}, 5, 5);
    p.HostDblClick(mbLeft, {}, 5, 5);
    EXPECT_FALSE(p.HostMouseWheel({}, 120, Point(1, 1)));
    p.SetEnabled(true);
    p.HostMouseUp(mbLeft, {}, 5, 5); // the pending click was cancelled
    EXPECT_EQ(p.Log, (Log{"[captured]", "down L +left", "up L"}));
}

TEST(ControlsMouse, WheelGathersNotches) {
    TControl c(nullptr);
    int up = 0, down = 0;
    bool handleWheel = false;
    c.OnMouseWheel = [&](TObject*, TShiftState, int32_t, TPoint pos, bool& handled) {
        EXPECT_EQ(pos, Point(3, 4));
        handled = handleWheel;
    };
    c.OnMouseWheelUp = [&](TObject*, TShiftState, TPoint, bool& handled) {
        ++up;
        handled = true;
    };
    c.OnMouseWheelDown = [&](TObject*, TShiftState, TPoint, bool&) { ++down; };

    // Deltas add up and each full 120 gives one notch: 60+60 = 120 is one up notch, which
    // OnMouseWheelUp marks handled, so the call returns true.
    EXPECT_FALSE(c.HostMouseWheel({}, 60, Point(3, 4))); // half a notch: nothing yet
    EXPECT_TRUE(c.HostMouseWheel({}, 60, Point(3, 4)));
    EXPECT_EQ(up, 1);
    EXPECT_FALSE(c.HostMouseWheel({}, -250, Point(3, 4))); // two notches down, 10 kept
    EXPECT_EQ(down, 2);
    // The -10 left over plus -110 makes -120, a third down notch; OnMouseWheelDown leaves handled
    // false, so the result stays false.
    EXPECT_FALSE(c.HostMouseWheel({}, -110, Point(3, 4)));
    EXPECT_EQ(down, 3);
    handleWheel = true; // OnMouseWheel took it: no notch events
    // OnMouseWheel runs first, and once it sets handled the four notches in 480 raise no
    // OnMouseWheelUp.
    EXPECT_TRUE(c.HostMouseWheel({}, 480, Point(3, 4)));
    EXPECT_EQ(up, 1);
}

// --- Custom control ---------------------------------------------------------

class TSurface : public THostSurface {
public:
    // Each override logs which notice the control sent; FLog is not owned.
    explicit TSurface(std::vector<std::string>* Log) : FLog(Log) {}
    void Invalidated(TCustomControl&) override { FLog->push_back("present"); }
    void CaptureChanged(TCustomControl&, bool c) override {
        FLog->push_back(c ? "capture" : "release");
    }
    void CursorChanged(TCustomControl&, TCursor c) override {
        FLog->push_back("cursor " + std::to_string(c));
    }
    void Detached(TCustomControl&) override { FLog->push_back("detached"); }

private:
    std::vector<std::string>* FLog;
};

class TPainter : public TCustomControl {
public:
    TPainter(TComponent* AOwner, std::vector<std::string>* Log, std::string Tag = "")
        : TCustomControl(AOwner), FLog(Log), FTag(std::move(Tag)) {}
    bool RefreshInPaint = false;
    std::function<void()> OnCreateWnd;

protected:
    // Calling Refresh here checks that a repaint asked for during Paint is not carried out inside
    // it.
    void Paint() override {
        FLog->push_back("paint" + FTag);
        if (RefreshInPaint)
            Refresh();
    }
    // The base runs first so the surface exists before the entry is logged and before the optional
    // hook, which may paint.
    void CreateWnd() override {
        TCustomControl::CreateWnd();
        FLog->push_back("createwnd" + FTag);
        if (OnCreateWnd)
            OnCreateWnd();
    }

private:
    std::vector<std::string>* FLog;
    std::string FTag;
};

TEST(CustomControl, HeadlessPaintingAndCreateWndOnce) {
    Log log;
    TPainter c(nullptr, &log);
    c.SetWidth(10); // no surface yet: nothing to invalidate
    c.Invalidate();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(c.HandleAllocated());

    c.Refresh(); // needs the surface, paints at once
    c.HandleNeeded();
    c.Repaint();
    c.SetWidth(20); // a size change repaints now that the surface exists
    c.SetLeft(5);   // a move does not
    EXPECT_TRUE(c.HandleAllocated());
    // Refresh creates the surface and paints once; HandleNeeded then finds it allocated and adds
    // nothing; Repaint and the width change each paint once more.
    EXPECT_EQ(log, (Log{"createwnd", "paint", "paint", "paint"}));

    log.clear();
    c.RefreshInPaint = true; // a repaint asked for inside Paint is dropped
    c.Refresh();
    EXPECT_EQ(log, Log{"paint"});
}

TEST(CustomControl, ParentSurfaceComesFirst) {
    Log log;
    TPainter atlas(nullptr, &log, "-atlas");
    auto* map = MakeOwned<TPainter>(&atlas, &log, "-map");
    map->SetParent(&atlas);
    atlas.OnCreateWnd = [&] { map->Refresh(); }; // as a CreateWnd that sets up a child
    map->HandleNeeded();
    // Asking for map's surface first creates its parent's, and atlas's CreateWnd hook already
    // paints map before map's own CreateWnd is logged.
    EXPECT_EQ(log, (Log{"createwnd-atlas", "paint-map", "createwnd-map"}));
    atlas.HandleNeeded();
    map->HandleNeeded();
    // Both surfaces now exist, so the further requests add no entries.
    EXPECT_EQ(log.size(), 3u);
}

TEST(CustomControl, HostIsToldWhatToShow) {
    Log log;
    TSurface s1(&log), s2(&log);
    {
        TPainter c(nullptr, &log);
        c.AttachHost(&s1); // first picture at once
        c.Refresh();
        c.SetCursor(1000);
        c.SetCursor(1000); // unchanged: no notice
        // Pressing and releasing the left button takes and then drops capture, and the host is
        // told both times.
        c.HostMouseDown(mbLeft, {}, 0, 0);
        c.HostMouseUp(mbLeft, {}, 0, 0);
        // Moving to another host tells the old one it is detached, then paints and presents to the
        // new one.
        c.AttachHost(&s2);
        EXPECT_EQ(c.Host(), &s2);
        log.push_back("--");
    }
    // The last "detached" comes from destroying the control, after the "--" marker.
    EXPECT_EQ(log, (Log{"createwnd", "paint", "present", "paint", "present", "cursor 1000",
                        "capture", "release", "detached", "paint", "present", "--", "detached"}));
}

TEST(CustomControl, NoPaintingWhileLoading) {
    Log log;
    TPainter c(nullptr, &log);
    c.HandleNeeded();
    c.BeginLoading();
    c.SetBounds(0, 0, 30, 30);
    c.Refresh();
    // While loading, neither the bounds change nor Refresh paints; EndLoading then paints once.
    EXPECT_EQ(log, Log{"createwnd"});
    c.EndLoading();
    EXPECT_EQ(log, (Log{"createwnd", "paint"}));
}

TEST(CustomControl, LoadingDefersAlignment) {
    TCustomControl form(nullptr);
    form.BeginLoading();
    form.SetBounds(0, 0, 80, 60);
    TControl* client = Child(form, alClient, 1, 1);
    // While loading the client keeps its own 1 by 1 size; EndLoading aligns it to fill the 80 by
    // 60 form.
    EXPECT_EQ(client->Width(), 1);
    form.EndLoading();
    EXPECT_EQ(Str(client->BoundsRect()), "0,0,80,60");
}

} // namespace
