// The package's own pictures: the cursors "CURGEOZOOM" and "CURGEOHAND" and
// the button glyphs "POINTR", "ZOOMIN" and "ZOOM11", drawn in this folder's
// text pictures and compiled in. Look them up with LoadBitmapResource and
// LoadCursorResource (Plt_resources.h).
#pragma once

#include "Plt_resources.h"

namespace cartaris {

/// The pictures compiled into cartaris_rt.
TResourceModule PackageResources() noexcept;

} // namespace cartaris
