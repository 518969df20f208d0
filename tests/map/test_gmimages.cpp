#include "Nrv_geomap.h"

#include <gtest/gtest.h>
