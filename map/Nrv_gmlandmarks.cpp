// Landmarks of TGeoMap: the list's storage rule and class visibility.
#include "Nrv_gmcontrol.h"

#include <algorithm>

namespace cartaris {

std::size_t TGeoMap::LandMarkCapacity(int32_t N) {
    return static_cast<std::size_t>((std::max(N, 1) - 1) / LandMarkBlock + 1) * LandMarkBlock;
}

void TGeoMap::SetClassVisibility(uint8_t Index, bool Value) {
    FMarks.FLMClassVisible[Index] = Value;
    Repaint();
}

} // namespace cartaris
