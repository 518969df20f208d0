// Benchmarks of the graticule layer.
#include <benchmark/benchmark.h>
