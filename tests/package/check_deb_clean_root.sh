#!/usr/bin/env bash
# Installs the Debian package with apt-get into a fresh Debian 12 root made by debootstrap.
# SPDX-License-Identifier: MIT
#
# usage: tests/package/check_deb_clean_root.sh vexilant_<version>_<arch>.deb [mirror]
# Needs root (debootstrap, chroot) and the network (the mirror, default http://deb.debian.org/debian);
# about a minute and a half here. In the new root, apt-get install ./vexilant_*.deb must bring every
# dependency; then the renderer runs, the viewer loads its libraries (and says there is no
# display), and the menu entry, icons, metainfo and man pages are where a desktop looks for them.
# scripts/test.sh runs it when VEXILANT_DEB_CLEAN_ROOT=1.
set -uo pipefail

deb=$(realpath "${1:?usage: check_deb_clean_root.sh PACKAGE.deb [mirror]}")
mirror=${2:-http://deb.debian.org/debian}
name=check_deb_clean_root
[ "$(id -u)" -eq 0 ] || { echo "[$name] FAIL: needs root (debootstrap and chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "[$name] FAIL: debootstrap is missing (scripts/install-deps.sh clean-root installs it)" >&2; exit 1; }
source "$(dirname "$0")/../support/check_script.sh"
root=$work/root
check_before_cleanup() { mountpoint -q "$root/proc" && umount "$root/proc"; }

debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 || {
    tail -n 20 "$work/debootstrap.log"
    fail "debootstrap bookworm from $mirror"
}
pass "a fresh Debian 12 (minbase) root"
cp "$deb" "$root/tmp/"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null
mount -t proc proc "$root/proc" || fail "cannot mount /proc in the root"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
in_root sh -c "apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q /tmp/$(basename "$deb")" \
    >"$work/apt.log" 2>&1 || {
    tail -n 30 "$work/apt.log"
    fail "apt-get install ./$(basename "$deb")"
}
pass "apt-get install ./$(basename "$deb") with all its dependencies"

version=$(in_root vexilant-render --version) || fail "vexilant-render --version does not run in the new root"
in_root sh -c 'cd /tmp && vexilant-render -s 63 -o /tmp/x.png && test -s /tmp/x.png' ||
    fail "vexilant-render does not write a picture in the new root"
pass "vexilant-render runs ($version)"
in_root vexilant >"$work/viewer.out" 2>"$work/viewer.err"
status=$?
[ "$status" -eq 1 ] && grep -q "neither DISPLAY nor WAYLAND_DISPLAY" "$work/viewer.err" ||
    fail "the viewer did not start and refuse for want of a display (exit $status): $(cat "$work/viewer.err")"
pass "vexilant loads its libraries and says there is no display"
id=io.github.vexilant.Vexilant
for file in "/usr/share/applications/$id.desktop" "/usr/share/metainfo/$id.metainfo.xml" \
            "/usr/share/icons/hicolor/48x48/apps/$id.png" "/usr/share/icons/hicolor/scalable/apps/$id.svg" \
            /usr/share/man/man1/vexilant.1.gz /usr/share/man/man1/vexilant-render.1.gz; do
    [ -f "$root$file" ] || fail "$file is missing"
done
in_root dpkg -s qt6-wayland qt6-qpa-plugins >/dev/null 2>&1 || fail "the Qt platform plugins were not installed"
pass "menu entry, metainfo, icons, man pages in place; qt6-wayland and qt6-qpa-plugins installed"
echo "[$name] PASSED: $checks checks"
