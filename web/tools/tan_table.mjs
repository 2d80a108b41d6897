// Writes tan_table.inc: the arguments on the filters' grid where emscripten's tan gives another
// double than glibc's, with glibc's result one step up (+1) or down (-1).
// usage: node tan_table.mjs NATIVE_BINARY_OUTPUT TAN_GRID_WASM OUTPUT
import { readFileSync, writeFileSync } from 'node:fs';

const [nativeFile, wasmFile, output] = process.argv.slice (2);
const native = new Float64Array (new Uint8Array (readFileSync (nativeFile)).buffer);
const { exports } = new WebAssembly.Instance (new WebAssembly.Module (readFileSync (wasmFile)), {});
exports._initialize?.();
const size = exports.tan_grid_size();
if (size !== native.length)
    throw new Error (`tan grids differ in size: ${size} and ${native.length}`);
const pointer = exports.malloc (8 * size);
exports.tan_grid (pointer);
const web = new Float64Array (exports.memory.buffer, pointer, size);

const bits = (x) => { const b = new BigUint64Array (new Float64Array ([x]).buffer); return b[0]; };
const rows = new Map();
for (let i = 0; i < size; i += 2)
{
    if (web[i] !== native[i])
        throw new Error (`the grid's argument ${i / 2} differs: ${web[i]} and ${native[i]}`);
    if (bits (web[i + 1]) === bits (native[i + 1]))
        continue;
    const step = bits (native[i + 1]) - bits (web[i + 1]);
    if (step !== 1n && step !== -1n)
        throw new Error (`tan (${native[i]}): ${web[i + 1]} and ${native[i + 1]} are more than a step apart`);
    rows.set (bits (native[i]), step);
}
const sorted = [...rows.entries()].sort ((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
writeFileSync (output, `// Made by web/tools/tan_table.mjs: ${sorted.length} arguments (their bits) where glibc's tan is a step
// up (+1) or down (-1) from emscripten's.
${sorted.map (([arg, step]) => `{ 0x${arg.toString (16)}ull, ${step} },`).join ('\n')}
`);
console.log (`tan_table.inc: ${sorted.length} of ${size / 2} tangents corrected`);
