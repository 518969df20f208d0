// Compiled as a source of the package unit: the interchange library sits
// above the run-time package, so its header must not be found.
#include "Cartaris_interchange.h"
