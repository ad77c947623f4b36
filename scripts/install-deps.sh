#!/bin/bash
# Installs the Debian 12 packages the program, its tests and its benchmark need (only those missing).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang-format
  qt6-base-dev qt6-base-private-dev libqt6sql6-mysql qt6-charts-dev libqt6opengl6-dev qt6-pdf-dev
  qt6-networkauth-dev qt6-httpserver-dev qt6-websockets-dev qt6-svg-dev qt6-tools-dev qt6-l10n-tools libgl-dev
  mariadb-server mariadb-client libmariadb-dev libcurl4-openssl-dev libsodium-dev libqpdf-dev libgsf-1-dev
  qtkeychain-qt6-dev gnome-keyring dbus dbus-x11 xvfb xauth imagemagick
  libical-dev python3-icalendar
  python3-aiosmtpd python3-pyftpdlib python3-openssl python3-cryptography python3-xlrd python3-olefile poppler-utils qpdf fonts-open-sans libjpeg-dev
  clang libclang-rt-14-dev
  openssl ca-certificates
  # the test cluster; its state transfer script calls socat, ss and ps
  galera-4 mariadb-backup socat iproute2 procps
  minisign dpkg-dev file desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
