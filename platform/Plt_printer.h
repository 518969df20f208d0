// Printers: pages of a given size and resolution drawn through a canvas.
#pragma once

#include "Plt_graphics.h"
