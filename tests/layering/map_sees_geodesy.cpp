// Compiled as a source of the map unit: geodesy lies below the map, so this
// compiles (the control case of the layering tests).
#include "Nrv_geobasics.h"
