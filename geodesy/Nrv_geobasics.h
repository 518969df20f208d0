// Geodesy unit: reference ellipsoids, Transverse Mercator/UTM/UPS conversions,
// MGRS references, Cartesian coordinates and datum shifts, and the country
// reference table.
// Pure functions over constant tables; thread-safe; no allocation.
#pragma once

#include "Nrv_geocountry.h"
#include "Nrv_geodatum.h"
#include "Nrv_geoellipsoid.h"
#include "Nrv_geomgrs.h"
#include "Nrv_geotm.h"
