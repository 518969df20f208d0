// Straight lines in the plane and their clipping to boxes.
#pragma once

#include "Plt_export.h"

namespace cartaris {

/// An infinite straight line in the plane, kept as a point and a direction;
/// a plain copyable value. The default line is the degenerate one at (0, 0).
class CARTARIS_API TSLine {
public:
    /// The line through (X1, Y1) and (X2, Y2), directed from the first point
    /// to the second. Coincident points give a degenerate line that consists of
    /// that single point (IsDegenerate() is true). Only the direction of the
    /// second point matters, not its distance.
    void LineFrom2Points(double X1, double Y1, double X2, double Y2) noexcept;

    /// True when the line is only a point (built from coincident points).
    bool IsDegenerate() const noexcept { return FDX == 0 && FDY == 0; }

    /// Clips the infinite line to the closed box [XLo, XHi] x [YLo, YHi]; a box
    /// given with XLo > XHi or YLo > YHi is normalised first. Returns true
    /// when the line meets the box; then (X1, Y1) and (X2, Y2) are the ends
    /// of the part inside it, ordered along the line's direction, and always
    /// lie inside the box (a vertical or horizontal line keeps its exact
    /// coordinate). A line that only touches a corner, or a degenerate line
    /// whose point lies in the box, gives a zero-length part and true. When the
    /// line misses the box, or any value involved is NaN or infinite, the
    /// result is false and the four outputs are unchanged.
    bool ClipBox(double XLo, double YLo, double XHi, double YHi, double& X1, double& Y1, double& X2,
                 double& Y2) const noexcept;

private:
    double FX = 0;
    double FY = 0;
    double FDX = 0;
    double FDY = 0;
};

} // namespace cartaris
