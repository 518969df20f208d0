#!/usr/bin/env bash
# Renders the picture README.md shows, data/maps/preview.png: the sample
# Miller map of Europe with its graticule and capitals, as `cartaris render`
# composes it. Run from the source tree after a build:
#     scripts/readme-picture.sh [build/default]
set -euo pipefail
build=${1:-build/default}
"$build/tools/cartaris/cartaris" render data/maps/europe.xml --out data/maps/preview.png \
    --size 560x360 --center 49,9 --mag 1.5 --graticule lines \
    --landmarks data/maps/europe-capitals.xml
echo "wrote data/maps/preview.png"
