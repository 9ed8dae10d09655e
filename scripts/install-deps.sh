#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, only those that are missing. Idempotent.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-dev            # fuzz targets (libFuzzer) and the sanitizer build
  libgtest-dev libgmock-dev
  libsqlite3-dev libssl-dev
  zlib1g-dev                       # compressed report templates
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-translations-l10n            # Qt's own dialogs in Slovak (qtbase_sk)
  xvfb xauth                       # lets the program start on a machine without a display
  poppler-utils                    # pdftotext, for the tests of PDF export
  fonts-dejavu-core                # a font for printing and PDF export on a bare machine
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
