#!/usr/bin/env bash
# Builds Delvox for the web into build-web/ (or $DELVOX_WEB_BUILD_DIR): the engine compiled by
# Debian's emscripten into a standalone WebAssembly module that imports nothing (delvox.wasm, with
# WebAssembly's 128-bit SIMD for the four-lane code, no contraction, the x86-64 build's order of
# operations), the Node API, the AudioWorklet, the Web Audio Module, the page and the npm package.
# Installs the packages it needs when they are missing (scripts/install-deps.sh --web).
set -euo pipefail
source "$(dirname "$0")/common.sh"
out="${DELVOX_WEB_BUILD_DIR:-$root/build-web}"

command -v em++ > /dev/null && command -v chromium > /dev/null && command -v tsc > /dev/null \
    && [ -e "$root/web/node_modules/.package-lock.json" ] \
    || "$root/scripts/install-deps.sh" --web

# Debian's emscripten finds acorn among Debian's Node modules.
export NODE_PATH=/usr/share/nodejs
dist="$out/dist"
mkdir -p "$out/obj" "$out/src" "$dist"
node "$root/web/tools/tables.mjs" "$root" "$out/src"

flags=(-std=c++17 -O2 -msimd128 -ffp-contract=off -fno-fast-math -fno-exceptions -fno-rtti -DNDEBUG
    -Wall -Wextra -I"$root" -I"$out/src")
emcc -O2 -c "$root/web/wasm/no_imports.c" -o "$out/obj/no_imports.o"

# Where emscripten's tan rounds otherwise than glibc's on the filters' grid (see web/wasm/glibc_tan.cpp).
g++ -std=c++17 -O2 -ffp-contract=off "$root/web/tools/tan_grid.cpp" -o "$out/obj/tan_grid"
"$out/obj/tan_grid" > "$out/obj/tan_grid.native"
em++ -std=c++17 -O2 "$root/web/tools/tan_grid.cpp" "$out/obj/no_imports.o" --no-entry -sSTANDALONE_WASM -sEXPORTED_FUNCTIONS=_tan_grid,_tan_grid_size,_malloc \
    -sINITIAL_MEMORY=67108864 -o "$out/obj/tan_grid.wasm"
node "$root/web/tools/tan_table.mjs" "$out/obj/tan_grid.native" "$out/obj/tan_grid.wasm" "$out/src/tan_table.inc"

# The engine's sources as CMakeLists.txt lists them (DELVOX_ENGINE_SOURCES).
mapfile -t engine_sources < <(sed -n '/^set(DELVOX_ENGINE_SOURCES/,/)/p' "$root/CMakeLists.txt" | grep -o 'engine/[A-Za-z]*\.cpp')
[ ${#engine_sources[@]} -gt 0 ] || { echo "build-web.sh: no DELVOX_ENGINE_SOURCES in CMakeLists.txt" >&2; exit 1; }
sources=(web/wasm/delvox_web.cpp web/wasm/glibc_tan.cpp "${engine_sources[@]}")
objects=("$out/obj/no_imports.o")
for source in "${sources[@]}"; do
    object="$out/obj/$(basename "${source%.*}").o"
    # The web's own files build with warnings as errors; the engine's as the desktop build warns on them.
    strict=(-Werror)
    [[ "$source" == engine/* ]] && strict=()
    em++ "${flags[@]}" "${strict[@]}" -c "$root/$source" -o "$object"
    objects+=("$object")
done

exports=(create destroy channel set held_value user_wrote_output forget_output linked_output_db law_on_grid process reset latency
    alloc free)
exported="$(printf '_delvox_web_%s,' "${exports[@]}")"
link=(-O2 -Wl,--wrap=tan --no-entry -sSTANDALONE_WASM -sINITIAL_MEMORY=33554432 -sALLOW_MEMORY_GROWTH=0 -sTOTAL_STACK=262144)
em++ "${link[@]}" "${objects[@]}" -sEXPORTED_FUNCTIONS="${exported%,}" -o "$dist/delvox.wasm"
# What the tests link a variant of the module from (tests/web/counting.sh): the same objects, flags
# and exports.
printf '%s\n' "${objects[@]}" > "$out/obj/objects.txt"
printf '%s\n' "${link[@]}" > "$out/obj/link.txt"
echo "${exported%,}" > "$out/obj/exports.txt"

# A module that imports anything would need a host to provide it; this one must need none.
node -e '
const m = new WebAssembly.Module (require ("fs").readFileSync (process.argv[1]));
const imports = WebAssembly.Module.imports (m);
if (imports.length) { console.error ("delvox.wasm imports", JSON.stringify (imports)); process.exit (1); }' "$dist/delvox.wasm"

# The JavaScript, the page and the artwork beside it: the package and the page are one folder. The
# Web Audio Module's base class comes from the SDK (web/package-lock.json pins it).
cp "$root"/web/src/*.js "$root/web/src/index.html" "$root/web/src/index.d.ts" "$out/src/parameters.js" "$dist/"
cp "$root/web/node_modules/@webaudiomodules/sdk/dist/index.js" "$dist/sdk.js"
for picture in background delvo_knob knob link_on link_off; do
    cp "$root/resources/$picture.png" "$dist/"
done
cp "$root/resources/icons/64/"*.png "$dist/icon.png" 2> /dev/null || cp "$root/resources/icon1024.png" "$dist/icon.png"
# The page in one file, for opening from the folder.
node "$root/web/tools/standalone.mjs" "$dist"

# The npm package: package.json with the product's name, version and site; the tarball beside dist/.
node --input-type=module -e '
import { readFileSync, writeFileSync } from "node:fs";
const [template, parameters, output] = process.argv.slice (1);
const { product } = await import (parameters);
writeFileSync (output, readFileSync (template, "utf8").replace ("@VERSION@", product.version + ".0")
    .replace ("@DESCRIPTION@", product.description).replace ("@WEBSITE@", product.website));' \
    "$root/web/src/package.json" "$dist/parameters.js" "$dist/package.json"
rm -f "$out"/delvox-*.tgz
(cd "$out" && npm pack --silent "$dist" > /dev/null)

echo "Built $dist ($(stat -c %s "$dist/delvox.wasm") bytes of WebAssembly) and $(cd "$out" && ls delvox-*.tgz)"
