// The symbol repository.
#include "Nrv_gmsymbols.h"
