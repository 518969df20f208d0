// Compiled as a source of the map unit: the atlas sits above the map, so its
// header must not be found.
#include "Nrv_geoatlas.h"
