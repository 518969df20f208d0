// Landmark symbols: drawing one symbol on a canvas, and the symbol
// repository. The symbol records are those of Nrv_gmtypes.h.
#include "Nrv_gmtypes.h"

namespace cartaris {} // namespace cartaris
