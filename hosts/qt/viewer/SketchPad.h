// The viewer's demonstration control: a sheet with a compass rose and a
// grid that the user draws on with the mouse. It is an ordinary
// TCustomControl and knows nothing of Qt.
#pragma once

#include "Plt_controls.h"
#include "Plt_types.h"

#include <vector>

namespace cartaris {

/// Left drag draws a stroke, right click wipes the strokes, the wheel
/// changes the ink colour. Strokes are kept so the picture survives repaints
/// and resizing.
class TSketchPad : public TCustomControl {
public:
    explicit TSketchPad(TComponent* AOwner);

    const std::vector<std::vector<TPoint>>& Strokes() const noexcept { return FStrokes; }
    void Clear();

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
    bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;

private:
    struct TStrokeStyle {
        TColor Color;
        int32_t Width;
    };
    void SetInk(int Index);
    void DrawStatus();

    std::vector<std::vector<TPoint>> FStrokes;
    std::vector<TStrokeStyle> FStyles; // one per stroke
    bool FDrawing = false;
    int FInk = 0;
};

} // namespace cartaris
