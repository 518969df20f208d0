#include "Plt_host.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

using namespace cartaris;

namespace {

// Each test leaves the shared host objects as it found them (headless).
class Host : public ::testing::Test {
protected:
    void TearDown() override {
        Application().SetMessagePump(nullptr);
        Clipboard().SetHost(nullptr);
        Clipboard().Clear();
    }
};

// A modal wait as a control writes it: returns whether the user finished.
bool WaitForRelease(TControl& c) {
    bool released = false;
    c.OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { released = true; };
    while (!released && !Application().Terminated())
        Application().ProcessMessages();
    c.OnMouseUp = nullptr;
    return released;
}

TEST_F(Host, ModalWaitEndsHeadless) {
    TControl c(nullptr);
    EXPECT_FALSE(Application().HasMessagePump());
    EXPECT_TRUE(Application().Terminated());
    EXPECT_FALSE(WaitForRelease(c));
    Application().HandleMessage(); // nothing to wait for either
}

TEST_F(Host, ModalWaitRunsTheHostPump) {
    TControl c(nullptr);
    c.SetBounds(0, 0, 10, 10);
    std::deque<std::function<void()>> input{
        [&] { c.HostMouseDown(mbLeft, {}, 1, 1); },
        [&] { c.HostMouseMove({ssLeft}, 2, 2); },
        [&] { c.HostMouseUp(mbLeft, {}, 3, 3); },
    };
    std::vector<bool> waits;
    Application().SetMessagePump([&](bool Wait) {
        waits.push_back(Wait);
        if (input.empty())
            return false;
        input.front()();
        input.pop_front();
        return true;
    });
    EXPECT_FALSE(Application().Terminated());
    EXPECT_TRUE(WaitForRelease(c));
    EXPECT_EQ(waits, (std::vector<bool>{false, false, false}));

    // The pump reports its end: the wait gives up, and so does any later one.
    EXPECT_FALSE(WaitForRelease(c));
    EXPECT_TRUE(Application().Terminated());
    Application().HandleMessage();
    EXPECT_EQ(waits.size(), 4u);

    Application().SetMessagePump([&](bool Wait) {
        waits.push_back(Wait);
        return true;
    });
    Application().HandleMessage();
    EXPECT_TRUE(waits.back());
    Application().Terminate();
    EXPECT_TRUE(Application().Terminated());
}

TEST_F(Host, ClipboardKeepsTheLastContent) {
    TClipboard& cb = Clipboard();
    EXPECT_FALSE(cb.HasFormat(cfText));
    EXPECT_EQ(cb.AsText(), "");
    cb.SetAsText("48°N");
    EXPECT_TRUE(cb.HasFormat(cfText));
    EXPECT_EQ(cb.AsText(), "48°N");

    const THostImage pic{2, 1, {0xFF000000u, 0xFFFFFFFFu}};
    cb.SetImage(pic); // replaces the text
    EXPECT_FALSE(cb.HasFormat(cfText));
    ASSERT_TRUE(cb.HasFormat(cfBitmap));
    EXPECT_EQ(*cb.Image(), pic);

    EXPECT_THROW(cb.SetImage(THostImage{2, 2, {1, 2, 3}}), std::invalid_argument);
    EXPECT_THROW(cb.SetImage(THostImage{-1, -1, {1}}), std::invalid_argument);
    EXPECT_EQ(*cb.Image(), pic); // a refused picture changes nothing
    cb.Clear();
    EXPECT_FALSE(cb.HasFormat(cfBitmap));
}

TEST_F(Host, ClipboardGoesToTheHost) {
    struct TSystemClipboard : THostClipboard {
        TClipboardData Data;
        int Puts = 0;
        void Put(const TClipboardData& d) override {
            Data = d;
            ++Puts;
        }
        TClipboardData Get() const override { return Data; }
    } sys;
    Clipboard().SetAsText("local");
    Clipboard().SetHost(&sys);
    EXPECT_EQ(Clipboard().AsText(), "");
    Clipboard().SetAsText("shared");
    EXPECT_EQ(sys.Puts, 1);
    EXPECT_EQ(sys.Data.Text, "shared");
    Clipboard().SetHost(nullptr);
    EXPECT_EQ(Clipboard().AsText(), "local");
}

TEST_F(Host, CursorTable) {
    THostCursor zoom{THostImage{2, 2, {0, 0xFF000000u, 0xFFFFFFFFu, 0}}, Point(1, 1)};
    THostCursor hand{THostImage{1, 1, {0xFF000000u}}, Point(0, 0)};
    Screen().SetCursors(1000, zoom);
    Screen().SetCursors(1001, hand);
    EXPECT_TRUE(Screen().HasCursor(1000));
    EXPECT_EQ(Screen().Cursors(1000), zoom);
    EXPECT_EQ(Screen().Cursors(1001), hand);
    Screen().SetCursors(1001, zoom); // replaces
    EXPECT_EQ(Screen().Cursors(1001), zoom);

    EXPECT_FALSE(Screen().HasCursor(crHandPoint)); // the host's own
    EXPECT_TRUE(Screen().Cursors(crHandPoint).Image.Pixels.empty());
    EXPECT_THROW(Screen().SetCursors(1002, THostCursor{THostImage{32, 32, {}}, Point(6, 6)}),
                 std::invalid_argument);
    EXPECT_FALSE(Screen().HasCursor(1002));
}

} // namespace
