// Landmark symbols: drawing one symbol on a canvas.
#include "Nrv_gmsymbols.h"

namespace cartaris {} // namespace cartaris
