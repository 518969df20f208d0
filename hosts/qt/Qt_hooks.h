// The application-wide hooks a Qt 6 program fills for the library: the
// message pump for modal waits, the system clipboard, and the translation of
// cursors, mouse buttons, shift state and pictures between the two worlds.
#pragma once

#include "Plt_controls.h"
#include "Plt_export.h"
#include "Plt_host.h"

#include <QCursor>
#include <QImage>
#include <Qt>

#include <memory>
#include <optional>

class QObject;

namespace cartaris {

/// Installs Qt's message pump in Application() and Qt's clipboard in
/// Clipboard() for as long as it lives; on destruction the headless defaults
/// return. Create one after the QApplication and destroy it before.
///
/// The pump runs QCoreApplication::processEvents (with WaitForMoreEvents for
/// HandleMessage). It reports its end, which terminates Application(), once
/// Qt quits (QCoreApplication::quit or exit, the last window closed) or the
/// application is closing down, so a modal wait never outlives the program.
///
/// Throws std::logic_error when no QCoreApplication exists. Only one object
/// may live at a time (a second one throws std::logic_error as well).
class CARTARIS_API TQtHostHooks {
public:
    TQtHostHooks();
    ~TQtHostHooks();
    TQtHostHooks(const TQtHostHooks&) = delete;
    TQtHostHooks& operator=(const TQtHostHooks&) = delete;

    /// Whether Qt has been told to quit since the hooks were installed.
    bool QuitSeen() const noexcept;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

/// The system clipboard through QClipboard: text as UTF-8, pictures as
/// QImage (canvas pictures keep alpha 0xFF). TQtHostHooks installs one;
/// it can also be installed alone with Clipboard().SetHost.
class CARTARIS_API TQtClipboard : public THostClipboard {
public:
    /// Replaces the whole clipboard content; empty data clears it.
    void Put(const TClipboardData& Data) override;
    /// Text when the clipboard holds text, a picture when it holds an image
    /// (converted to 0xAARRGGBB), both or neither.
    TClipboardData Get() const override;
};

/// Qt's standard cursor for one of the host's standard cursors (negative
/// numbers and crDefault). crNone is Qt::BlankCursor; an unknown negative
/// number is the arrow. Table entries (positive numbers) give nullopt.
CARTARIS_API std::optional<Qt::CursorShape> QtCursorShape(TCursor Cursor) noexcept;

/// The cursor to show for Cursor: a standard shape, or the picture
/// registered with Screen().SetCursors (its hot spot kept inside the
/// picture); a number without picture shows the arrow.
CARTARIS_API QCursor QtCursor(TCursor Cursor);

/// The library's button for a Qt button; nullopt for buttons it does not know
/// (back, forward, ...).
CARTARIS_API std::optional<TMouseButton> QtMouseButton(Qt::MouseButton Button) noexcept;

/// Keys and buttons held, as the library reports them.
CARTARIS_API TShiftState QtShiftState(Qt::KeyboardModifiers Modifiers,
                                      Qt::MouseButtons Buttons) noexcept;

/// A deep copy of Picture as QImage::Format_ARGB32; a null image for an empty
/// picture or one whose pixel count does not match its size.
CARTARIS_API QImage ToQImage(const THostImage& Picture);

/// A deep copy of Image as 0xAARRGGBB pixels; an empty picture for a null image.
CARTARIS_API THostImage FromQImage(const QImage& Image);

} // namespace cartaris
