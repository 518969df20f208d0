/*
 * Implements the three host hooks as function-local singletons. The application hands modal-wait
 * pumping to an installed callback. The clipboard sends every read and write either to an
 * installed host object or to an in-memory TClipboardData. The screen keeps a map from cursor
 * numbers to pictures. Pictures bound for the clipboard or the cursor table are checked by
 * CheckImage first, so a size mismatch throws before any state changes.
 */
#include "Plt_host.h"

#include <stdexcept>
#include <utility>

namespace cartaris {

namespace {

// Rejects negative sizes and any pixel vector whose length differs from Width * Height. The
// product is taken in size_t, so two large int32 sides cannot overflow it.
void CheckImage(const THostImage& Picture, const char* What) {
    const bool ok = Picture.Width >= 0 && Picture.Height >= 0 &&
                    Picture.Pixels.size() == static_cast<std::size_t>(Picture.Width) *
                                                 static_cast<std::size_t>(Picture.Height);
    if (!ok)
        throw std::invalid_argument(std::string(What) +
                                    ": the pixel count does not match the picture's size");
}

} // namespace

// ---------------------------------------------------------------------------
// TApplication

void TApplication::SetMessagePump(TMessagePump APump) {
    FPump = std::move(APump);
    // A newly installed pump starts unterminated; installing nullptr still leaves Terminated()
    // true through !FPump.
    FTerminated = false;
}

void TApplication::ProcessMessages() {
    Pump(false);
}

void TApplication::HandleMessage() {
    Pump(true);
}

void TApplication::Pump(bool Wait) {
    if (Terminated())
        return;
    // A copy: the pump may install another pump while it runs.
    TMessagePump pump = FPump;
    // A false result means no more messages will come; the application then stays terminated until
    // SetMessagePump is called again.
    if (!pump(Wait))
        Terminate();
}

TApplication& Application() {
    static TApplication app;
    return app;
}

// ---------------------------------------------------------------------------
// TClipboard

TClipboardData TClipboard::Content() const {
    // Returns a copy in both cases, so AsText, Image and HasFormat each read one snapshot.
    return FHost != nullptr ? FHost->Get() : FData;
}

// Headless, the whole previous content is replaced, so setting text drops any picture held before.
void TClipboard::Put(TClipboardData Data) {
    if (FHost != nullptr)
        FHost->Put(Data);
    else
        FData = std::move(Data);
}

std::string TClipboard::AsText() const {
    return Content().Text.value_or(std::string());
}

void TClipboard::SetAsText(std::string_view Utf8) {
    TClipboardData d;
    d.Text = std::string(Utf8);
    Put(std::move(d));
}

std::optional<THostImage> TClipboard::Image() const {
    return Content().Image;
}

void TClipboard::SetImage(const THostImage& Picture) {
    CheckImage(Picture, "Clipboard");
    TClipboardData d;
    d.Image = Picture;
    Put(std::move(d));
}

bool TClipboard::HasFormat(TClipboardFormat Format) const {
    const TClipboardData d = Content();
    // Any format other than cfText is treated as the picture format.
    return Format == cfText ? d.Text.has_value() : d.Image.has_value();
}

void TClipboard::Clear() {
    Put(TClipboardData{});
}

TClipboard& Clipboard() {
    static TClipboard clipboard;
    return clipboard;
}

// ---------------------------------------------------------------------------
// TScreen

THostCursor TScreen::Cursors(TCursor Index) const {
    auto it = FCursors.find(Index);
    return it != FCursors.end() ? it->second : THostCursor{};
}

void TScreen::SetCursors(TCursor Index, const THostCursor& Cursor) {
    CheckImage(Cursor.Image, "Screen cursor");
    // An existing entry for the same Index is replaced.
    FCursors[Index] = Cursor;
}

bool TScreen::HasCursor(TCursor Index) const {
    return FCursors.count(Index) != 0;
}

TScreen& Screen() {
    static TScreen screen;
    return screen;
}

} // namespace cartaris
