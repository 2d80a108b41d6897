// node glides.mjs NATIVE_SCENARIO WEB_DIST: parameters moving while it plays (tests/web/scenario.h:
// the gains and the mix gliding, the link switched during a glide, cutoffs jumping, the bypass
// crossfading) give the same bytes in WebAssembly as the module's C interface built for x86-64.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

const [native, dist] = process.argv.slice (2);
const { Engine, wasmModule, parameters } = await import (join (dist, 'node.js'));
const steps = [...readFileSync (new URL ('scenario.h', import.meta.url), 'utf8').matchAll (/\{ (-?\d+), (-?\d+), (-?[\d.]+)f \}/g)]
    .map ((m) => ({ block: Number (m[1]), index: Number (m[2]), value: Number (m[3]) }));
const block = 128, frames = 200 * block + 77;

// Noise, a little filtered, at about -10 dBFS: the same floats on both sides.
let seed = 12345, last = 0;
const input = [0, 1].map (() => Float32Array.from ({ length: frames }, () =>
{
    seed = (Math.imul (seed, 1103515245) + 12345) >>> 0;
    last = 0.7 * last + 0.3 * (seed / 2 ** 32 - 0.5);
    return last;
}));

const planar = Buffer.concat (input.map ((c) => Buffer.from (c.buffer)));
const nativeOut = execFileSync (native, [String (frames)], { input: planar, maxBuffer: 64 << 20 });

const engine = new Engine (wasmModule(), 48000, block, 2);
const output = input.map ((c) => new Float32Array (c));
let bypassed = false;
for (let b = 0; b * block < frames; ++b)
{
    for (const step of steps.filter ((s) => s.block === b))
    {
        if (step.index < 0)
            bypassed = step.value !== 0;
        else
            engine.set (parameters[step.index].id, step.value);
    }
    const start = b * block, length = Math.min (block, frames - start);
    engine.channels.forEach ((buffer, c) => buffer.set (output[c].subarray (start, start + length)));
    engine.process (length, bypassed);
    engine.channels.forEach ((buffer, c) => output[c].set (buffer.subarray (0, length), start));
}
const webOut = Buffer.concat (output.map ((c) => Buffer.from (c.buffer)));

let differs = -1;
for (let i = 0; i < webOut.length; i += 4)
    if (webOut.readUInt32LE (i) !== nativeOut.readUInt32LE (i)) { differs = i / 4; break; }
if (steps.length < 8 || nativeOut.length !== webOut.length || differs >= 0)
{
    console.log (`FAIL: with parameters moving, WebAssembly and x86-64 differ${differs >= 0 ? ` from sample ${differs % frames} of channel ${Math.floor (differs / frames)}` : ''}`);
    process.exit (1);
}
console.log (`  same bytes in WebAssembly and on x86-64 with parameters moving: ${steps.length} changes over ${frames} frames`);
