// Map images of TGeoMap: saving and renaming them, and generated maps.
#include "Nrv_gmcontrol.h"
