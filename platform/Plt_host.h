// Hooks through which the library reaches its host: the application's message
// pump, the clipboard and the screen's cursor table. Each works headless with
// an in-process default; a host adapter (a real window toolkit) installs its
// own. All of them belong to the user-interface thread.
#pragma once

#include "Plt_controls.h"
#include "Plt_export.h"
#include "Plt_types.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cartaris {

/// A picture handed between the library and its host: Width x Height pixels,
/// rows top-down, each pixel 0xAARRGGBB in a native 32-bit word (the raster
/// canvas's layout; Qt's Format_ARGB32). Pictures of a canvas have alpha 0xFF;
/// cursors use alpha 0 for transparent pixels. Pixels.size() is Width * Height.
struct THostImage {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint32_t> Pixels;
    friend bool operator==(const THostImage&, const THostImage&) = default;
};

// ---------------------------------------------------------------------------

/// The application: runs the host's message pump for modal waits.
///
/// A modal wait (one that lets the user act before it returns) is written as
///
///     while (!Done && !Application().Terminated())
///         Application().ProcessMessages();
///
/// Headless there is no pump, so nothing could ever make Done true; for that
/// reason Terminated() is true while no pump is installed, and such a wait
/// ends at once. A host pump that reports that no more messages will come
/// (its window closed, the application quits) terminates the application as well.
class CARTARIS_API TApplication {
public:
    /// The host's pump. With Wait false it handles the messages pending now
    /// and returns; with Wait true it first waits until at least one message
    /// has arrived. It returns false when no more messages will come.
    using TMessagePump = std::function<bool(bool Wait)>;

    TApplication() = default;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    /// Installs the host's pump (nullptr removes it) and clears Terminated.
    void SetMessagePump(TMessagePump Pump);
    bool HasMessagePump() const noexcept { return static_cast<bool>(FPump); }

    /// Handles the pending messages and returns. Does nothing once terminated
    /// or without a pump.
    void ProcessMessages();
    /// Waits for one message and handles it. Does nothing once terminated or
    /// without a pump.
    void HandleMessage();

    /// True after Terminate, after the pump reported its end, or while no
    /// pump is installed: a modal wait must give up.
    bool Terminated() const noexcept { return FTerminated || !FPump; }
    void Terminate() noexcept { FTerminated = true; }

private:
    void Pump(bool Wait);

    TMessagePump FPump;
    bool FTerminated = false;
};

/// The one application object.
CARTARIS_API TApplication& Application();

// ---------------------------------------------------------------------------

enum TClipboardFormat : uint8_t { cfText, cfBitmap };

/// Content of the clipboard: text, a picture, both or neither.
struct TClipboardData {
    std::optional<std::string> Text; // UTF-8
    std::optional<THostImage> Image;
};

/// A host's system clipboard. Put replaces the whole content.
class CARTARIS_API THostClipboard {
public:
    virtual ~THostClipboard() = default;
    virtual void Put(const TClipboardData& Data) = 0;
    virtual TClipboardData Get() const = 0;
};

/// The clipboard. Headless it keeps the last content in memory, so a test can
/// read back what was copied; with a host clipboard installed, every put and
/// get goes to the host instead. Putting anything replaces all earlier content.
class CARTARIS_API TClipboard {
public:
    TClipboard() = default;
    TClipboard(const TClipboard&) = delete;
    TClipboard& operator=(const TClipboard&) = delete;

    /// Installs the host's clipboard (nullptr: the in-memory one again).
    /// The host object must stay alive while installed.
    void SetHost(THostClipboard* Host) noexcept { FHost = Host; }

    /// The text held, or "" when the clipboard holds no text.
    std::string AsText() const;
    void SetAsText(std::string_view Utf8);
    /// The picture held, if any.
    std::optional<THostImage> Image() const;
    /// Puts a copy of Picture on the clipboard. Throws std::invalid_argument
    /// when Pixels.size() is not Width * Height (or a size is negative).
    void SetImage(const THostImage& Picture);
    bool HasFormat(TClipboardFormat Format) const;
    void Clear();

private:
    TClipboardData Content() const;
    void Put(TClipboardData Data);

    THostClipboard* FHost = nullptr;
    TClipboardData FData;
};

/// The one clipboard object.
CARTARIS_API TClipboard& Clipboard();

// ---------------------------------------------------------------------------

/// A cursor picture: monochrome cursors become black, white and transparent
/// pixels. HotSpot is the pixel that points, from the top-left corner.
struct THostCursor {
    THostImage Image;
    TPoint HotSpot;
    friend bool operator==(const THostCursor&, const THostCursor&) = default;
};

/// The screen: the application's cursor table. Numbers the application
/// registers (typically from 1 up) map to cursor pictures; the host's
/// standard cursors (crArrow, crHandPoint, ...) need no entry.
class CARTARIS_API TScreen {
public:
    TScreen() = default;
    TScreen(const TScreen&) = delete;
    TScreen& operator=(const TScreen&) = delete;

    /// The cursor registered as Index, or an empty cursor (no pixels) when
    /// none is: the host then shows its own cursor for that number.
    THostCursor Cursors(TCursor Index) const;
    /// Registers (or replaces) the cursor number Index. Throws
    /// std::invalid_argument when the picture's pixel count does not match its size.
    void SetCursors(TCursor Index, const THostCursor& Cursor);
    bool HasCursor(TCursor Index) const;

private:
    std::map<TCursor, THostCursor> FCursors;
};

/// The one screen object.
CARTARIS_API TScreen& Screen();

} // namespace cartaris
