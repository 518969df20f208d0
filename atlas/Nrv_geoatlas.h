// Atlas unit: the register of calibrated maps and the control that switches
// between them at a clicked position (TGeoAtlas). It builds on the map unit.
#pragma once

#include "Nrv_geomap.h"
