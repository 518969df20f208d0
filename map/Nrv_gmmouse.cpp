// Mouse interaction of TGeoMap: what dragging does.
#include "Nrv_gmcontrol.h"

namespace cartaris {

void TGeoMap::SetAllowPan(bool Value) noexcept {
    FMouse.FMouseAction = Value ? maPan : maNone;
}

} // namespace cartaris
