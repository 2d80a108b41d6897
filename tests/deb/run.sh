#!/usr/bin/env bash
# Builds the Debian package and installs it as a user would, on a throw-away machine (it installs
# into /usr, so as root, as CI runs it): apt-get pulls its dependencies, delvox-render runs from
# the PATH, lv2ls finds the plug-in in /usr/lib/lv2 and lv2info its presets, the CLAP module in
# /usr/lib/clap loads in the suite's CLAP host and Qtractor's scanner, the factory presets
# are where VST3 hosts and the application look and load in the installed VST3, the installed
# application starts under Xvfb (in its presets' folder) and ends cleanly, and apt-get purge leaves
# none of its files behind. It depends on no codec library (they are linked in), only on libraries
# whose package names hold from Debian 12 to 13; tests/deb/trixie.sh then installs the same package
# and the Linux archive in a Debian 13 system and renders the same bytes there as here.
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"
source "$root/tests/deb/binaries.sh"

if [ "$(id -u)" -ne 0 ]; then
    echo "tests/deb/run.sh: skipped, it installs a package into /usr: run it as root on a throw-away machine (CI does)"
    exit 0
fi

started=$SECONDS
package="$("$root/scripts/package-deb.sh" | tail -1)"

# The application test reads the settings file with a tool of the main build; the VST3 host of the
# main build loads the installed plug-in and presets.
mkdir -p "$root/build"
[ -f "$root/build/build.ninja" ] || configure "$root/build"
cmake --build "$root/build" -j "$jobs" --target delvox_settings_tool delvox_vst3_host delvox_claphost

work="$(mktemp -d)"
installed=""
cleanup() {
    [ -z "$installed" ] || DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq delvox > /dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Every path on the system disks where a package puts files, without apt's and dpkg's own
# bookkeeping (but with dpkg's per-package files in /var/lib/dpkg/info).
list_files() { find /usr /etc /opt /var/lib -xdev 2> /dev/null | grep -Ev '^/var/lib/(apt/|dpkg/[^i])' | sort; }

dpkg-query -W delvox > /dev/null 2>&1 && fail "delvox is installed already"
list_files > "$work/before"

echo "apt-get install $package"
installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$package" > "$work/apt.log" 2>&1 \
    || { cat "$work/apt.log"; fail "apt-get install"; }
depends="$(dpkg-query -W -f='${Depends}' delvox)"
echo "Depends: $depends"
for library in libc6 libstdc++6 libasound2 libfreetype6; do
    [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library"
done
# Each name must be one that Debian 13 accepts too (libasound2 through libasound2t64's Provides).
# A new one: check it in a trixie system (tests/deb/trixie.sh) and add it here.
for library in $(sed -E 's/\([^)]*\)//g; s/[,|]/ /g' <<< "$depends"); do
    case "$library" in
        libc6 | libstdc++6 | libgcc-s1 | libasound2 | libfreetype6) ;;
        *) fail "Depends names $library, not known to hold from Debian 12 to 13" ;;
    esac
done
apt-get check -qq || fail "broken dependencies after installing"
dpkg -L delvox | sort > "$work/package-files"
# The codecs are linked in: no program or plug-in asks for their shared libraries.
while read -r path; do
    is_elf "$path" || continue
    check_linked_in "$path"
done < "$work/package-files"

for file in /usr/bin/delvox /usr/bin/delvox-render /usr/share/applications/delvox.desktop \
            /usr/share/icons/hicolor/48x48/apps/delvox.png /usr/share/doc/delvox/copyright \
            /usr/share/man/man1/delvox.1.gz /usr/share/man/man1/delvox-render.1.gz \
            /usr/lib/vst3/Delvox.vst3/Contents/x86_64-linux/Delvox.so /usr/lib/lv2/Delvox.lv2/manifest.ttl \
            /usr/lib/clap/Delvox.clap; do
    grep -qx "$file" "$work/package-files" || fail "$file is not in the package"
done

echo "delvox-render from the PATH"
[ "$(command -v delvox-render)" = /usr/bin/delvox-render ] || fail "delvox-render is not /usr/bin/delvox-render"
delvox-render --help | grep -q '^Usage: delvox-render' || fail "delvox-render --help"
mkdir "$work/input" "$work/out"
sox -n -r 48000 -c 2 -b 24 "$work/input/tone.flac" synth 0.5 sine 440 vol 0.5
sox -n -r 44100 -c 2 "$work/input/tone.ogg" synth 0.5 sine 220 vol 0.5
sh "$root/tests/deb/render-case.sh" delvox-render "$work/input" "$work/out" > "$work/sums" || fail "delvox-render on the test files"

echo "lv2ls in /usr/lib/lv2"
LV2_PATH=/usr/lib/lv2 lv2ls | grep -qx "${DELVOX_HOME_PAGE:-https://orvanel.example}/plugins/delvox" \
    || fail "lv2ls does not list the plug-in: $(LV2_PATH=/usr/lib/lv2 lv2ls)"

echo "the factory presets"
vst3_presets=/usr/share/vst3/presets/Orvanel/Delvox app_presets=/usr/share/delvox/presets
mapfile -t presets < <(delvox-render --list-presets | grep -v '^ ' | sed -E 's/  .*//')
[ "${#presets[@]}" -ge 8 ] || fail "delvox-render --list-presets lists ${#presets[@]} presets"
for name in "${presets[@]}"; do
    for file in "$vst3_presets/$name.vstpreset" "$app_presets/$name.state"; do
        grep -qx "$file" "$work/package-files" || fail "$file is not in the package"
    done
done
[ "$(grep -c "^$vst3_presets/.*\.vstpreset$" "$work/package-files")" -eq "${#presets[@]}" ] \
    || fail "other .vstpreset files than the presets in $vst3_presets"
LV2_PATH=/usr/lib/lv2 lv2info "${DELVOX_HOME_PAGE:-https://orvanel.example}/plugins/delvox" > "$work/lv2info.txt"
for name in "${presets[@]}"; do
    grep -qx "[[:space:]]*$name" "$work/lv2info.txt" || fail "lv2info does not list the preset '$name'"
done
"$root/build/tests/delvox_vst3_host" /usr/lib/vst3/Delvox.vst3 "$vst3_presets" > "$work/vst3.log" \
    || { cat "$work/vst3.log"; fail "the installed VST3 and its presets"; }

echo "the installed CLAP module in the suite's CLAP host and Qtractor's scanner"
"$root/build/tests/delvox_claphost" --list /usr/lib/clap/Delvox.clap > "$work/clap.log" || { cat "$work/clap.log"; fail "the installed CLAP module"; }
[ "$(grep -c '^PLUGIN ' "$work/clap.log")" -eq 2 ] || { cat "$work/clap.log"; fail "the installed CLAP module has not two plug-ins"; }
"$root/tests/scripts/clap_qtractor_test.sh" /usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan /usr/lib/clap/Delvox.clap

echo "the installed application"
"$root/tests/scripts/app_test.sh" /usr/bin/delvox "$root/build/tests/delvox_settings_tool" "$app_presets"

echo "apt-get purge delvox"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq delvox > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get purge"; }
installed=""
list_files > "$work/after"

# What the package installed is gone, and what is new since is owned by the packages it pulled in.
left="$(comm -12 "$work/package-files" "$work/after" | comm -23 - "$work/before" || true)"
[ -z "$left" ] || fail "left behind by purge: $left"
while read -r path; do
    dpkg -S "$path" > /dev/null 2>&1 || fail "left behind, owned by no package: $path"
done < <(comm -13 "$work/before" "$work/after")
echo "Debian 12: all checks passed ($((SECONDS - started)) s)"

archive="$("$root/scripts/package-archive.sh" | tail -1)"
echo "archive: $(basename "$archive") ($(du -k "$archive" | cut -f1) KiB), $(cat "$(dirname "$archive")/archive-floor.txt")"
"$root/tests/deb/trixie.sh" "$package" "$archive" "$work/input" "$work/sums"
echo "deb: all checks passed on Debian 12 and 13 ($((SECONDS - started)) s in all)"
