// Base types of the plinth library: the error base class, the shared
// enumerations, records and event types, and the progress/abort globals of
// the iterative math routines.
#pragma once

#include "Plt_export.h"
#include "Plt_types.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace cartaris {

class TObject;

/// Base class of every error the library raises itself; carries a message.
class CARTARIS_API ENRVError : public std::runtime_error {
public:
    explicit ENRVError(const std::string& Msg) : std::runtime_error(Msg) {}
};

/// What dragging with the mouse does. Values not named here (up to 17) act as maNone.
enum TMouseActMode : uint8_t {
    maNone = 0,
    maPan = 1,
    maPanHoriz = 2,
    maPanVert = 3,
    maRubberBand = 5,
    maZoomWindow = 7,
    maZoomDrag = 9,
    maSelectRect = 16,
    maMouseTrace = 17,
};

enum TZoomState : uint8_t { zsIdle = 0, zsZoomWindow = 1 };

enum TMouseBoxState : uint8_t { mbsIdle = 0, mbsArmed = 1, mbsDragging = 2, mbsDone = 3 };

/// Text forms of DegreeToStr: degrees, degrees and minutes, degrees, minutes and seconds.
enum TDegreeFormat : uint8_t { dfDeg = 0, dfDegMin = 1, dfDegMinSec = 2 };

/// Looks of DrawFrame. A control's default is frsSunken.
enum TFrameStyle : uint8_t {
    frsNone = 0,   ///< nothing is drawn
    frsSunken = 1, ///< 3D well: dark top-left, light bottom-right edges
    frsRaised = 2, ///< 3D button: light top-left, dark bottom-right edges
    frsFlat = 3,   ///< one line in the frame colour
    frsDouble = 4, ///< two lines in the frame colour, one pixel apart
};

/// Anchor of a caption relative to its text: top, middle, bottom.
enum TVerticalAlignment : uint8_t { vaTop = 0, vaCenter = 1, vaBottom = 2 };

/// Language of month and day names in scanned or formatted dates; callers pass lgEnglish.
enum TLanguage : uint8_t { lgEnglish = 0 };

/// Rectangle in geographic coordinates: west, north, east, south.
struct TRectDouble {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
    friend bool operator==(const TRectDouble&, const TRectDouble&) = default;
};

/// A point of a mouse trace.
struct TColoredPoint {
    /// Flags bit 0: a stroke ends here.
    static constexpr uint16_t cpEndOfStroke = 0x0001;
    /// Flags bit 1: drawn inverting.
    static constexpr uint16_t cpInverted = 0x0002;
    /// All flags set: the point is invalid.
    static constexpr uint16_t cpInvalid = 0xFFFF;

    double X = 0;
    double Y = 0;
    uint16_t Flags = 0;
    TColor Color = 0;
    friend bool operator==(const TColoredPoint&, const TColoredPoint&) = default;
};

using TZoomPanEvent = std::function<void(TObject* Sender)>;
using TOnRubberBandActionEvent = std::function<void(TObject* Sender, TPoint& Pos)>;
/// Mode 1: the corners are geographic (latitude, longitude); 0: pixels.
using TSelectRectEvent =
    std::function<void(TObject* Sender, int32_t Mode, double x1, double y1, double x2, double y2)>;
using TOnPercentDoneEvent = std::function<void(TObject* Sender, int32_t Percent)>;

// Progress and abort state of the iterative math routines. These are the only
// globals that change; they belong to the user-interface thread.

/// Counts the steps made by iterative routines.
extern CARTARIS_API double ProcStat;
/// Called with ProcStat after every step when set.
extern CARTARIS_API std::function<void(double)> MathFeedBackProc;
/// When true, the next step of an iterative routine stops it with failure.
extern CARTARIS_API bool AbortMathProc;

/// One step of an iterative routine: ProcStat += 1, MathFeedBackProc(ProcStat)
/// if set. Returns false when AbortMathProc asks the routine to stop.
CARTARIS_API bool MathFeedbackStep();

} // namespace cartaris
