#!/usr/bin/env bash
# libm_grid.sh WEB_BUILD: the C library's results that delvox.wasm uses are glibc's, bit for bit,
# on the parameter grid (tests/web/libm_grid.cpp built natively and as the module is built).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export NODE_PATH=/usr/share/nodejs
includes=(-I"$root" -I"$out/src")

g++ -std=c++17 -O2 -ffp-contract=off "${includes[@]}" "$root/tests/web/libm_grid.cpp" "$root/engine/HalfBandDesign.cpp" -o "$work/grid"
em++ -std=c++17 -O2 -msimd128 -ffp-contract=off -fno-exceptions "${includes[@]}" "$root/tests/web/libm_grid.cpp" "$root/engine/HalfBandDesign.cpp" \
    "$root/web/wasm/glibc_tan.cpp" "$out/obj/no_imports.o" -Wl,--wrap=tan --no-entry -sSTANDALONE_WASM \
    -sEXPORTED_FUNCTIONS=_grid_hash -sWASM_BIGINT -o "$work/grid.wasm"

"$work/grid" > "$work/native.txt"
node -e '
const fs = require ("fs");
const { exports } = new WebAssembly.Instance (new WebAssembly.Module (fs.readFileSync (process.argv[1])), {});
exports._initialize?.();
for (let which = 0; which < 4; ++which)
    console.log (BigInt.asUintN (64, exports.grid_hash (which)).toString());' "$work/grid.wasm" > "$work/web.txt"

names=("tan of the filters' cutoffs" "the gains of drive, output and link law" "the cutoffs' skew" "the oversampler's design")
status=0
for i in 0 1 2 3; do
    if [ "$(sed -n "$((i + 1))p" "$work/native.txt")" = "$(sed -n "$((i + 1))p" "$work/web.txt")" ]; then
        echo "  same bits: ${names[$i]}"
    else
        echo "FAIL: ${names[$i]}: WebAssembly and glibc differ"
        status=1
    fi
done
exit $status
