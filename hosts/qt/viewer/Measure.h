// The length of a rubber band along the great circle: the points clicked so
// far and, while the band follows the mouse, the segment to the cursor.
#pragma once

#include "GeoText.h"

#include <string>
#include <vector>

namespace cartaris::viewer {

class TMeasure {
public:
    /// Starts a new band at P.
    void Begin(TLatLong P);
    /// Fixes the next point; Ends the band when Last.
    void Add(TLatLong P, bool Last);
    /// The band follows the cursor to P (ignored when no band is open).
    void Hover(TLatLong P);
    void Clear();

    bool Open() const noexcept { return FOpen; }
    /// Metres along the fixed points and, when open, to the cursor.
    double Total() const;
    /// Metres of the last segment (to the cursor while open).
    double LastSegment() const;
    /// "segment 123 m, total 4.56 km, bearing 45.0°"; '' before a segment.
    std::string Text() const;

private:
    /// The fixed points, then the cursor while open.
    std::vector<TLatLong> Path() const;

    std::vector<TLatLong> FPoints;
    TLatLong FCursor;
    bool FOpen = false;
    bool FHasCursor = false;
};

} // namespace cartaris::viewer
