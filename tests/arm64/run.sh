#!/usr/bin/env bash
# Cross-builds Delvox for aarch64 (scripts/build-arm64.sh: the programs, the plug-ins, the test
# programs and the arm64 Debian package, which lintian checks) and checks it on this machine under
# qemu-user:
#   0. no object of the build holds a fused multiply-add (GCC's default on aarch64 is to fuse);
#   1. the aarch64 build's CTest suite: the GoogleTest programs (the NEON code is the one that runs;
#      the equivalence tables against JUCE; the processor, state, link and editor tests; no
#      allocation on the audio thread), delvox-render's tests (the fixed render byte for byte
#      against the reference made on x86-64, pipes), the LV2 plug-in in the suite's lilv host and
#      the CLAP plug-in's checks in the suite's CLAP host;
#   2. tests/arm64/same_bytes.sh: the aarch64 and the x86-64 delvox-render write the same bytes; the
#      aarch64 and the x86-64 Delvox.clap render noise with events to the same bytes in the suite's
#      CLAP host;
#   3. the arm64 package against the amd64 one (scripts/package-deb.sh): the same files (the VST3's
#      folder named for its architecture) and Depends, every program and plug-in in it an aarch64
#      binary that needs no codec library and has no relocations in its code; its delvox-render,
#      unpacked, renders tests/deb/render-case.sh as the amd64 package's does (FLAC in: the same
#      bytes; Ogg Vorbis in: within -120 dBFS, Debian's arm64 libvorbis rounding otherwise), and
#      its application answers --version.
# Prints the time each part took.
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"
source "$root/tests/deb/binaries.sh"
started=$SECONDS
fail() { echo "FAIL (arm64): $*" >&2; exit 1; }
seconds() { echo "$((SECONDS - $1)) s"; }

arm64_package="$("$root/scripts/build-arm64.sh" | tail -1)"
echo "arm64: built, with $(basename "$arm64_package") ($(seconds "$started"))"

# GCC fuses a * b + c by default on aarch64; the build turns that off for every file (CMakeLists.txt).
fused="$(find "$arm64_build" -name '*.o' -exec aarch64-linux-gnu-objdump -d {} + \
    | grep -cE '\s(fmla|fmls|fmadd|fmsub|fnmadd|fnmsub)\s' || true)"
[ "$fused" -eq 0 ] || fail "$fused fused multiply-adds in the build's objects"
echo "arm64: no fused multiply-add in any object of the build (the codecs' Debian archives aside)"

part=$SECONDS
ctest --test-dir "$arm64_build" -j "$jobs" --output-on-failure --timeout 900
echo "arm64: the aarch64 build's CTest suite under qemu ($(seconds "$part"))"

part=$SECONDS
cmake --build "$main_build" -j "$jobs" --target delvox-render > /dev/null
"$root/tests/arm64/same_bytes.sh" "$main_build/tools/delvox-render" "$arm64_build/launchers/delvox-render"
echo "arm64: same bytes as x86-64 ($(seconds "$part"))"

part=$SECONDS
cmake --build "$main_build" -j "$jobs" --target delvox_claphost > /dev/null
clap_renders="$(mktemp -d)"
"$main_build/tests/delvox_claphost" --noise-render "$main_build/Delvox_artefacts/Release/CLAP/Delvox.clap" "$clap_renders/x86_64.raw"
"$arm64_build/launchers/delvox_claphost" --noise-render "$arm64_build/Delvox_artefacts/Release/CLAP/Delvox.clap" "$clap_renders/aarch64.raw"
cmp -s "$clap_renders/x86_64.raw" "$clap_renders/aarch64.raw" || fail "the aarch64 Delvox.clap renders other bytes than the x86-64 one"
rm -rf "$clap_renders"
echo "arm64: Delvox.clap renders noise with events to the x86-64 module's bytes ($(seconds "$part"))"

part=$SECONDS
amd64_package="$("$root/scripts/package-deb.sh" | tail -1)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
contents() { dpkg-deb -c "$1" | awk '{ print $6 }' | sed -E 's#/Contents/[a-z0-9_]+-linux/#/Contents/ARCH-linux/#' | sort; }
diff <(contents "$amd64_package") <(contents "$arm64_package") > "$work/contents.diff" \
    || fail "the packages hold other files: $(cat "$work/contents.diff")"
[ "$(dpkg-deb -f "$arm64_package" Architecture)" = arm64 ] || fail "Architecture: $(dpkg-deb -f "$arm64_package" Architecture)"
depends="$(dpkg-deb -f "$arm64_package" Depends)"
[ "$depends" = "$(dpkg-deb -f "$amd64_package" Depends)" ] \
    || fail "Depends differs from the amd64 package's: $depends / $(dpkg-deb -f "$amd64_package" Depends)"
echo "  the same $(contents "$arm64_package" | grep -vc '/$') files as the amd64 package; Depends: $depends"

dpkg-deb -x "$arm64_package" "$work/root"
binaries=0
while read -r path; do
    is_elf "$path" || continue
    machine="$(readelf -h "$path" | awk -F: '$1 ~ /Machine/ { gsub(/^ +/, "", $2); print $2 }')"
    [ "$machine" = AArch64 ] || fail "${path#"$work/root"} is for $machine"
    check_linked_in "$path" "${path#"$work/root"}"
    binaries=$((binaries + 1))
done < <(find "$work/root" -type f)
[ "$binaries" -eq 5 ] || fail "$binaries programs and plug-ins in the package, not 5"
echo "  5 aarch64 binaries (application, delvox-render, VST3, LV2, CLAP), no codec library needed, no text relocations"

mkdir "$work/input" "$work/amd64" "$work/arm64"
sox -n -r 48000 -c 2 -b 24 "$work/input/tone.flac" synth 0.5 sine 440 vol 0.5
sox -n -r 44100 -c 2 "$work/input/tone.ogg" synth 0.5 sine 220 vol 0.5
dpkg-deb -x "$amd64_package" "$work/amd64-root"
sh "$root/tests/deb/render-case.sh" "$work/amd64-root/usr/bin/delvox-render" "$work/input" "$work/amd64" > /dev/null
printf '#!/bin/sh\nexec qemu-aarch64-static "%s" "$@"\n' "$work/root/usr/bin/delvox-render" > "$work/delvox-render"
chmod +x "$work/delvox-render"
sh "$root/tests/deb/render-case.sh" "$work/delvox-render" "$work/input" "$work/arm64" > /dev/null
cmp -s "$work/amd64/from-flac.wav" "$work/arm64/from-flac.wav" || fail "the packages' delvox-render write other bytes from FLAC"
# Debian's libvorbis decodes to other roundings on arm64 (its float code is built as Debian builds
# it there): Ogg Vorbis input gives samples within -120 dBFS of x86-64's, not the same bytes.
ogg_db="$(sox -m -v 1 "$work/amd64/from-ogg.flac" -v -1 "$work/arm64/from-ogg.flac" -n stats 2>&1 | awk '$1 == "Pk" && $2 == "lev" { print $4 }')"
awk -v db="$ogg_db" 'BEGIN { exit !(db == "-inf" || db + 0 <= -120) }' || fail "from Ogg Vorbis: $ogg_db dBFS from the amd64 package's render"
echo "  the packaged delvox-render: FLAC to WAV the amd64 package's bytes; Ogg Vorbis to FLAC within $ogg_db dBFS of them"
version="$(qemu-aarch64-static "$work/root/usr/bin/delvox" --version)" || fail "delvox --version"
echo "  the packaged application: $version"
echo "arm64: the package ($(seconds "$part"))"
echo "arm64: all checks passed ($(seconds "$started") in all)"
