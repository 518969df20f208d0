// Landmark files: reading and writing sets of landmarks.
#include "Nrv_gmcontrol.h"
