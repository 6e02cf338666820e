#!/usr/bin/env bash
# Installs the Debian packages Bravonetta needs to build, run and test.
# Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

PACKAGES=(
  # tool chain
  g++ cmake ninja-build ccache pkg-config
  # Qt 6 (Core, Gui, Widgets, PrintSupport, Test) and Qt PDF
  qt6-base-dev qt6-base-dev-tools qt6-pdf-dev libqt6pdf6
  # Qt's own Spanish texts (standard buttons and dialogs) and the commands' icon theme
  qt6-translations-l10n tango-icon-theme
  # libraries the suite links against
  zlib1g-dev libjpeg-dev libpng-dev libzip-dev libxlsxwriter-dev libcurl4-openssl-dev
  libsodium-dev qtkeychain-qt6-dev libdw-dev libfontconfig-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-dbfread python3-pyftpdlib poppler-utils
  # fonts so Spanish text renders offscreen; the URW base-35 set is what most Debian desktops
  # have beside them (it comes with ghostscript and print servers), and it is what fontconfig
  # then gives for Arial, Times New Roman and Courier New: the suite runs with both
  fonts-dejavu-core fontconfig fonts-urw-base35
  # the Spanish system locale every test runs under as well
  locales
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "Faltan paquetes (${missing[*]}); ejecute este script como root." >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Every test runs under a Spanish system locale too (es_ES.UTF-8, what a firm in Spain
# runs): numbers must read, show and be written the same whatever the system says.
if ! locale -a 2>/dev/null | grep -qi '^es_ES\.utf-\?8$'; then
  if [ "$(id -u)" != 0 ]; then
    echo "Falta el idioma es_ES.UTF-8; ejecute este script como root." >&2
    exit 1
  fi
  if ! grep -q '^es_ES.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'es_ES.UTF-8 UTF-8' >> /etc/locale.gen
  fi
  locale-gen es_ES.UTF-8 >/dev/null
fi
