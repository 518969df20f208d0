// Landmark symbols: drawing one symbol on a canvas, and the symbol repository.
#pragma once

#include "Nrv_gmtypes.h"
