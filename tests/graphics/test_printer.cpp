#include "Plt_printer.h"

#include <gtest/gtest.h>
