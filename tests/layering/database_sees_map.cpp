// Compiled as a source of the database unit: the map stands beside the
// database on geodesy, so neither sees the other.
#include "Nrv_geomap.h"
