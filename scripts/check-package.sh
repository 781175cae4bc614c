#!/usr/bin/env bash
# Checks a Debian package of Pelmora as a desktop, Debian's tools and a user meet it: the menu entry
# and the AppStream metadata validate, lintian finds no error, the dependencies name what the
# programs load, and the programs unpacked into a temporary root run from there.
# usage: scripts/check-package.sh PACKAGE.deb
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(realpath "$1")
app=org.pelmora.Pelmora
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

fail() {
    echo "check-package: $*" >&2
    exit 1
}

dpkg-deb -x "$deb" "$root"

for f in usr/bin/pelmora usr/bin/pelmora-gen \
    usr/share/applications/$app.desktop usr/share/metainfo/$app.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/$app.svg \
    usr/share/man/man1/pelmora.1.gz usr/share/man/man1/pelmora-gen.1.gz \
    usr/share/doc/pelmora/copyright; do
    [ -e "$root/$f" ] || fail "the package holds no /$f"
done
for size in 16 22 24 32 48 64 128 256; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$app.png
    [ "$(/usr/bin/identify -format '%wx%h' "$png")" = "${size}x${size}" ] ||
        fail "/${png#"$root"/} is not ${size}x${size} pixels"
done

echo "-- desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/$app.desktop"
echo "-- appstreamcli validate"
appstreamcli validate --no-net --strict "$root/usr/share/metainfo/$app.metainfo.xml"
echo "-- man pages"
for page in "$root"/usr/share/man/man1/*.1.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

echo "-- dependencies"
depends=$(dpkg-deb -f "$deb" Depends)
for need in libqt6widgets6 libqt6svg6 "fonts-noto-cjk | fonts-ipafont-gothic"; do
    [[ "$depends" == *"$need"* ]] || fail "Depends lacks $need: $depends"
done

echo "-- lintian"
lintian --fail-on error --tag-display-limit 0 "$deb"

echo "-- programs run from the unpacked package"
missing=$(ldd "$root/usr/bin/pelmora" "$root/usr/bin/pelmora-gen" | grep 'not found' || true)
[ -z "$missing" ] || fail "libraries not found: $missing"
"$root/usr/bin/pelmora-gen" --help | grep -q '^usage: pelmora-gen' || fail "pelmora-gen --help"
out=$root/generated.java
printf 'Address\t住所\tString\r\n' | "$root/usr/bin/pelmora-gen" >"$out"
cmp "$out" tests/data/engine/example1-all.utf8.ref || fail "pelmora-gen generated other source"
"$root/usr/bin/pelmora-gen" --settings examples/sheet-rows.ini examples/sheet-rows.utf8.tsv >"$out"
grep -q "$(printf '\tprivate String\tName_Sei;\r')" "$out" || fail "pelmora-gen with the sample settings"
# The window program starts and keeps running until it is stopped (status 124 from timeout).
status=0
QT_QPA_PLATFORM=offscreen timeout 3 "$root/usr/bin/pelmora" || status=$?
[ "$status" -eq 124 ] || fail "pelmora ended by itself with status $status"
echo "package checked: $(basename "$deb")"
