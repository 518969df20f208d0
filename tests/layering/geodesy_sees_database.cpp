// Compiled as a source of the geodesy unit: the database sits above geodesy,
// so its header must not be found.
#include "Nrv_geodb.h"
