#!/usr/bin/env bash
# Installs every Debian package the build, tests, tools and benchmarks need.
# Idempotent: packages already present are skipped, and apt-get runs only when
# something is missing.
set -euo pipefail

packages=(
    # toolchain and build
    build-essential cmake make pkg-config clang-format
    # tests and benchmarks (python3 runs the command-line test cases)
    googletest libgtest-dev libgmock-dev libbenchmark-dev python3
    # command-line host and the sample-data importer
    libcli11-dev nlohmann-json3-dev libshp-dev
    # platform graphics: fonts, image codecs
    libfreetype-dev libfontconfig-dev fonts-liberation2 fonts-dejavu-core
    libturbojpeg0-dev libpng-dev
    # the headless printer writes PDF through cairo; the tests read it back
    # with pdfinfo and pdftoppm
    libcairo2-dev poppler-utils
    # the Qt 6 host, and screenshots of it in a virtual display (xdotool
    # clicks the atlas there)
    qt6-base-dev xvfb xauth xdotool imagemagick
    # peers of the geodesy and database benchmarks (not linked by the library)
    libgeographiclib-dev libproj-dev libsqlite3-dev
    # peers of the graphics benchmark
    libpixman-1-dev libstb-dev
    # peer of the landmark-file benchmark, and xmllint for the files we write
    libxml2-dev libxml2-utils
    # the interchange library (other programs' map and data formats)
    libgdal-dev
    # the libFuzzer build (cmake -DCARTARIS_FUZZ=ON with clang++)
    clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "deps: all ${#packages[@]} packages present"
    exit 0
fi

echo "deps: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
