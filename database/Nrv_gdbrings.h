// Plane geometry of item polygons: longitude as x, latitude as y, degrees, as
// the box of an item and every box search take them. Hosts that bring rings
// and lines from elsewhere use these before adding them, so that the stored
// boxes mean what they say.
#pragma once

#include "Nrv_geodb.h"
#include "Plt_export.h"

#include <vector>

namespace cartaris {

/// The signed area of a ring in square degrees (the edge back to the first
/// point implied): positive when the points run counter-clockwise with
/// longitude to the east and latitude to the north, negative clockwise, 0 for
/// fewer than three points.
CARTARIS_API double RingArea(const TgdbPolygon& Ring) noexcept;

/// Cuts a ring (Closed) or a line at the 180th meridian, as a map in
/// longitude and latitude needs it: every part lies within -180..180, so its
/// box is the part's own and not the whole width of the world.
///
/// An edge crosses the meridian when its ends lie more than 180° of
/// longitude apart (the shorter way round is meant), unless both ends lie on
/// the meridian itself (±180: an edge along the cut, as in a ring cut there
/// already). Without such an edge the points come back unchanged, as the
/// only part. Otherwise each part holds the points of one side with the
/// crossing points (latitude interpolated linearly in longitude) added at
/// ±180; a ring's parts are closed along the meridian, one ring per piece of
/// the area on each side. A ring that goes once round a pole (Antarctica's
/// coast) is closed along the meridian and the pole's latitude, the pole on
/// the side of its mean latitude. Points of the meridian that belong to the
/// other side are written as the other sign (180 for -180). A ring without
/// area (all its points on one line) is cut as a line that runs back to its
/// first point. Slivers the cut leaves, parts of a ring with no area or of a
/// line with fewer than two points, are left out. Points are kept exactly
/// and in their order, so a part runs the way the ring ran. Non-finite
/// coordinates are the caller's to keep out.
CARTARIS_API std::vector<TgdbPolygon> SplitAtAntimeridian(const TgdbPolygon& Points, bool Closed);

} // namespace cartaris
