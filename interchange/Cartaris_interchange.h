// cartaris_interchange, the library of exchange with other programs' formats:
// Ozi .map calibrations read and written, and the choice of a calibration
// model for control points that such formats carry.
#pragma once

#include "Cartaris_calrank.h"
#include "Cartaris_ozimap.h"
