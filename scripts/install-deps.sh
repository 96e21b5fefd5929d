#!/usr/bin/env bash
# Installs the Debian packages that KelvoStat's build, tests and tools need.
# Skips what is already installed; runs as root (or through sudo).
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-qpa-plugins
  qt6-charts-dev  # the statistics window's chart (and kelvostat-cli chart)
  libqt6opengl6-dev  # Qt6Charts' CMake files need Qt6OpenGL's
  qt6-svg-dev  # SVG export of the chart (QSvgGenerator)
  libqt6sql6-sqlite  # the collector's embedded database (Qt SQL driver)
  libqt6sql6-psql  # the collector's shared database (Qt SQL driver)
  postgresql  # throw-away database clusters for the collector's tests
  libzip-dev libpugixml-dev libxlsxwriter-dev
  zlib1g-dev  # the collector packs archive records it stores
  libgtest-dev libgmock-dev
  clang libclang-rt-dev
  fonts-dejavu-core
  jq  # reads the JSON output of kelvostat-cli in the main job
  chromium  # renders generated HTML reports in the browser test
  libreoffice-calc-nogui  # opens, recalculates and converts generated workbooks in tests
  librsvg2-bin  # draws the PNG sizes of the program icon from its SVG
  desktop-file-utils appstream shared-mime-info xdg-utils  # check the desktop files in tests
  dpkg-dev  # dpkg-shlibdeps: the package's library dependencies (scripts/package.sh)
)

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
