#!/usr/bin/env bash
# Checks the Debian package: its control fields, its files, and an install into a scratch root.
# SPDX-License-Identifier: MIT
#
# usage: tests/package/check_deb.sh vexilant_<version>_<arch>.deb
# dpkg-deb -I and -c read the package; dpkg --root installs it into an empty root of its own (the
# libraries it depends on are taken from this system when the installed programs run); apt-cache
# finds every package named in Depends in Debian's archive, so apt-get can install it; lintian
# finds no error and no warning.
set -uo pipefail

deb=$(realpath "${1:?usage: check_deb.sh PACKAGE.deb}")
name=check_deb
source "$(dirname "$0")/../support/check_script.sh"
require_tools dpkg dpkg-deb desktop-file-validate appstreamcli man

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vexilant ] || fail "Package: $(field Package)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Version)" ] || fail "no Version"
depends=$(field Depends)
depends_names=" $(sed -e 's/([^)]*)//g' -e 's/,/ /g' <<<"$depends" | tr -s ' ') "
for needed in qt6-wayland qt6-qpa-plugins libqt6widgets6 libqt6gui6 libqt6core6 libpng16-16 libc6 libstdc++6; do
    [[ "$depends_names" == *" $needed "* ]] || fail "Depends lacks $needed: $depends"
done
grep -q -E "gtest|benchmark" <<<"$depends" && fail "Depends names a test library: $depends"
dpkg-deb -I "$deb" >"$work/info.txt" || fail "dpkg-deb -I"
grep -q "Description: " "$work/info.txt" || fail "no Description"
pass "control fields: vexilant $(field Version) $(field Architecture), Depends $depends"

id=io.github.vexilant.Vexilant
expected=(./usr/bin/vexilant ./usr/bin/vexilant-render "./usr/share/applications/$id.desktop"
          "./usr/share/metainfo/$id.metainfo.xml" ./usr/share/man/man1/vexilant.1.gz
          ./usr/share/man/man1/vexilant-render.1.gz ./usr/share/doc/vexilant/copyright
          ./usr/share/doc/vexilant/changelog.gz
          "./usr/share/icons/hicolor/scalable/apps/$id.svg")
for size in 16 24 32 48 64 128 256 512; do
    expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
# The web page and its opener.
expected+=(./usr/bin/vexilant-web ./usr/share/man/man1/vexilant-web.1.gz)
for file in index.html style.css robots.txt app.js atlas.js atlas_worker.js controls.js engine.js exports.js \
        view.js vexilant_simd.js vexilant_scalar.js worker_source_simd.js worker_source_scalar.js census.js \
        census_file.js sql-wasm.js sql-wasm.LICENSE; do
    expected+=("./usr/share/vexilant/web/$file")
done
# The Python module, where Debian's python3 finds it.
python_dir=./usr/lib/python3/dist-packages/vexilant
suffix=$(/usr/bin/python3 -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
expected+=("$python_dir/_vexilant$suffix" "$python_dir/__init__.py" "$python_dir/__init__.pyi"
           "$python_dir/_vexilant.pyi" "$python_dir/py.typed"
           "$python_dir/__main__.py" "$python_dir/census_command.py" "$python_dir/census_report.py"
           "$python_dir/census_table.py" "$python_dir/cluster_census.py")
expected+=("$python_dir/_grid_protocols.py" "$python_dir/_progress.py")
printf '%s\n' "${expected[@]}" | sort >"$work/expected.txt"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$work/files.txt"
diff -u "$work/expected.txt" "$work/files.txt" || fail "the package's files differ from the list above"
dpkg-deb -c "$deb" | awk '{ print $2 }' | grep -v -x root/root && fail "a file is not owned by root"
pass "dpkg-deb -c: exactly the ${#expected[@]} files, all root's"

# An empty root with a dpkg database of its own; the dependencies are not in it, so --force-depends.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
dpkg --root="$root" --log="$work/dpkg.log" --force-depends --force-not-root --force-script-chrootless \
    -i "$deb" >"$work/dpkg-install.log" 2>&1 || {
    cat "$work/dpkg-install.log"
    fail "dpkg --root -i"
}
status=$(dpkg --root="$root" -s vexilant 2>/dev/null | sed -n 's/^Status: //p')
[ "$status" = "install ok installed" ] || fail "dpkg reports vexilant as \"$status\""
for file in "${expected[@]}"; do
    [ -f "$root/$file" ] || fail "installed root lacks $file"
done
pass "dpkg --root installs it: $status, every file in place"

"$root/usr/bin/vexilant-render" -s 31 -g 15 -o "$work/r.bmp" >/dev/null 2>"$work/render.err" ||
    fail "the installed vexilant-render failed: $(cat "$work/render.err")"
[ -s "$work/r.bmp" ] || fail "the installed vexilant-render wrote nothing"
version=$("$root/usr/bin/vexilant-render" --version) || fail "vexilant-render --version failed"
[ "$version" = "vexilant-render $(field Version)" ] || fail "vexilant-render --version says \"$version\""
pass "the installed vexilant-render runs; --version: $version"

# vexilant-web hands xdg-open the installed page's file URL, with a link through a page of its own
# that sends the browser on to the page with the link; a stand-in xdg-open records what it was
# given. An argument that is no share link is refused before anything runs.
mkdir -p "$work/opener" "$work/run"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s"\n' "$work/opened.txt" >"$work/opener/xdg-open"
chmod +x "$work/opener/xdg-open"
page=$(readlink -f "$root/usr/share/vexilant/web/index.html")
PATH=$work/opener:$PATH "$root/usr/bin/vexilant-web" || fail "the installed vexilant-web failed"
[ "$(cat "$work/opened.txt")" = "file://$page" ] ||
    fail "vexilant-web opened \"$(cat "$work/opened.txt")\", not the installed page"
PATH=$work/opener:$PATH XDG_RUNTIME_DIR=$work/run "$root/usr/bin/vexilant-web" "#rule=12359&size=63&mirror=1&gen=31" ||
    fail "the installed vexilant-web failed with a link"
redirect=$(sed -n 's,^file://,,p' "$work/opened.txt")
grep -qF "url=file://$page#rule=12359&amp;size=63&amp;mirror=1&amp;gen=31\"" "$redirect" 2>/dev/null ||
    fail "vexilant-web opened \"$(cat "$work/opened.txt")\", which does not lead to the installed page with the link"
rm -f "$work/opened.txt"
if PATH=$work/opener:$PATH "$root/usr/bin/vexilant-web" 'rule=1;touch x' 2>"$work/web.err" ||
        [ -e "$work/opened.txt" ] || ! grep -q "not a share link" "$work/web.err"; then
    fail "vexilant-web let a text that is no share link through"
fi
pass "the installed vexilant-web opens the installed page with the link, and refuses other text"
PYTHONPATH=$root/usr/lib/python3/dist-packages PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -c \
    'import vexilant, sys; g = vexilant.Grid(size=31); g.step(15); sys.exit(g.population == 0)' \
    2>"$work/python.err" || fail "the installed Python module does not work: $(cat "$work/python.err")"
pass "Debian's python3 imports the installed module and grows a grid"
desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" >"$work/as.log" 2>&1 || {
    cat "$work/as.log"
    fail "appstreamcli validate"
}
[ "$(MANPATH=$root/usr/share/man MANWIDTH=80 man vexilant 2>&1 | grep -c "^KEYS AND MOUSE")" -gt 0 ] ||
    fail "man vexilant does not find the installed page"
pass "the menu entry and metainfo validate, man vexilant reads the installed page"

# Every package Depends names is known to apt (Debian's archive), where apt's lists are present.
if [ -n "$(ls /var/lib/apt/lists/*_Packages 2>/dev/null)" ]; then
    for package in $depends_names; do
        apt-cache show "$package" >/dev/null 2>&1 || fail "apt knows no package $package"
    done
    pass "apt knows every package in Depends"
else
    echo "[$name] note: no apt lists here; the names in Depends were not looked up"
fi
dpkg --root="$root" --log="$work/dpkg.log" --force-not-root --force-script-chrootless -r vexilant \
    >"$work/dpkg-remove.log" 2>&1 || fail "dpkg --root -r"
[ -z "$(find "$root/usr" -type f 2>/dev/null)" ] || fail "files left after removal: $(find "$root/usr" -type f)"
pass "dpkg --root -r removes every file"
# Debian's package checker, where installed: no error and no warning.
if command -v lintian >/dev/null; then
    lintian --fail-on error,warning "$deb" >"$work/lintian.txt" 2>&1 || {
        cat "$work/lintian.txt"
        fail "lintian"
    }
    pass "lintian: no error, no warning"
fi
echo "[$name] PASSED: $checks checks"
