// Map unit: the calibrated raster-map control, its records, calibration
// models, file readers and writers, view geometry and rendering.
#pragma once

#include "Nrv_gmcalfile.h"
#include "Nrv_gmcontrol.h"
#include "Nrv_gmmodels.h"
#include "Nrv_gmsymbols.h"
#include "Nrv_gmtags.h"
#include "Nrv_gmtypes.h"
