#include "Qt_geoatlaswidget.h"
