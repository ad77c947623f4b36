#!/bin/bash
# Makes the .deb with CPack in a temporary folder and checks what it holds and declares:
# check-deb.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/velmor_"$version"_*.deb)

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
expected=(./usr/bin/velmor ./usr/share/applications/velmor.desktop ./usr/share/icons/hicolor/scalable/apps/velmor.svg
          ./usr/share/doc/velmor/velmor.conf.example)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/velmor.png")
done
for f in "${expected[@]}"; do
  grep -qxF "$f" <<<"$files" || fail "$f is not in the package"
done

depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6sql6-mysql libqt6svg6 libqt6widgets6 libsodium23 libmariadb3; do
  grep -qE "(^|, )$d( |,|$)" <<<"$depends" || fail "Depends lacks $d: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = "mariadb-server" ] || fail "Recommends is not mariadb-server"

dpkg-deb -x "$deb" "$out/root"
desktop-file-validate "$out/root/usr/share/applications/velmor.desktop" || fail "the .desktop file does not validate"
for size in 16 48 256; do
  file "$out/root/usr/share/icons/hicolor/${size}x${size}/apps/velmor.png" | grep -q "PNG image data, $size x $size" \
    || fail "the ${size}x${size} icon is not a ${size}x${size} PNG"
done
# The packed (stripped) program runs.
answer=$(env -u DISPLAY -u WAYLAND_DISPLAY "$out/root/usr/bin/velmor" --version)
[ "$answer" = "velmor $version" ] || fail "velmor --version answered '$answer'"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "package $(basename "$deb"): $(wc -l <<<"$files") entries, Depends: $depends"
