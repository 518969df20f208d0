#include "Plt_printer.h"
