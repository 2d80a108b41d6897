// node bench/web-bench.mjs DELVOX_BENCH WEB_DIST: the WebAssembly engine in Node against the native
// codes, in one run: the stereo chain at 48 kHz, drive 5.5, mix 50, blocks of 512 frames of
// uniform noise at +-0.5 (the settings and signal of delvox_bench's processBlockLoud), the least
// time of 12 repetitions each. Prints the cost per block and the ratios; target: the WebAssembly
// engine at most 2 times the native SSE2 code.
import { execFileSync } from 'node:child_process';
import { join, dirname, resolve } from 'node:path';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { pathToFileURL } from 'node:url';

const [delvoxBench, dist] = process.argv.slice (2);
const { Engine, wasmModule } = await import (pathToFileURL (resolve (dist, 'node.js')).href);

const blockSize = 512;
const engine = new Engine (wasmModule(), 48000, blockSize, 2);
engine.setAll ({ 'PRE-GAIN': 5.5, mix: 50 });
let seed = 7;
const noise = () => { seed = (seed * 1103515245 + 12345) >>> 0; return (seed / 2 ** 32 - 0.5) * 2 * 0.5; };
const input = [Float32Array.from ({ length: blockSize }, noise), Float32Array.from ({ length: blockSize }, noise)];

const repetitions = [];
for (let r = 0; r < 12; ++r)
{
    let blocks = 0;
    const started = process.hrtime.bigint();
    let elapsed = 0n;
    while (elapsed < 150_000_000n)
    {
        engine.channels[0].set (input[0]);
        engine.channels[1].set (input[1]);
        engine.process (blockSize);
        ++blocks;
        elapsed = process.hrtime.bigint() - started;
    }
    repetitions.push (Number (elapsed) / blocks);
}
const web = Math.min (...repetitions);

const out = join (mkdtempSync (join (tmpdir(), 'delvox-bench-')), 'native.json');
execFileSync (delvoxBench, ['--benchmark_filter=^processBlock(Loud|Sse2)/', `--benchmark_out=${out}`, '--benchmark_out_format=json'],
              { stdio: 'ignore' });
const report = JSON.parse (readFileSync (out, 'utf8'));
rmSync (dirname (out), { recursive: true, force: true });
const least = (name) => report.benchmarks.find ((b) => b.run_name.startsWith (`${name}/`) && b.aggregate_name === 'least').real_time;
const sse2 = least ('processBlockSse2'), widest = least ('processBlockLoud');

console.log (`stereo, 48 kHz, blocks of ${blockSize}: WebAssembly ${web.toFixed (0)} ns, native SSE2 ${sse2.toFixed (0)} ns, native widest ${widest.toFixed (0)} ns per block`);
console.log (`WebAssembly / SSE2:   ${(web / sse2).toFixed (2)} (target at most 2)`);
console.log (`WebAssembly / widest: ${(web / widest).toFixed (2)}`);
