#!/usr/bin/env bash
# The demonstration `make demo` runs: the command-line host on the bundled
# sample data. It grows with every subsystem.
set -euo pipefail
build=${1:-build/default}
cli="$build/tools/cartaris/cartaris"

echo "\$ cartaris info"
"$cli" info
