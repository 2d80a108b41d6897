// node --expose-gc --min-semi-space-size=64 --max-semi-space-size=64 realtime.mjs WEB_BUILD:
// nothing on the audio thread allocates.
//   1. In the WebAssembly module (WEB_BUILD/obj/delvox_counting.wasm, delvox.wasm with its
//      allocator's calls counted, tests/web/counting.sh): no call into the allocator across
//      blocks while every parameter moves, the link switches, the bypass toggles and the link's
//      hand-set output comes and goes, in blocks of 128 and of 1 frame; the count sees a deliberate
//      allocation; the memory keeps its size, and delvox.wasm's memory cannot grow at all (its
//      buffer, and the worklet's views on it, are never detached).
//   2. The worklet's process (WEB_BUILD/dist/worklet.js under a stand-in AudioWorkletGlobalScope):
//      over a long render no JavaScript object is allocated (V8's new space, large enough that no
//      collection runs, does not fill), measured to catch one small array per block; the engine's
//      views stay the same objects on the same buffer; and its source makes no object, array,
//      closure, view or message per block.
//   3. The same in headless Chromium's AudioWorklet over a long offline render.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { getHeapSpaceStatistics } from 'node:v8';
import { serve, launch } from './browser.mjs';

const webBuild = process.argv[2];
const dist = join (webBuild, 'dist');
const { Engine } = await import (join (dist, 'engine.js'));
const { parameters } = await import (join (dist, 'parameters.js'));
const counting = new WebAssembly.Module (readFileSync (join (webBuild, 'obj', 'delvox_counting.wasm')));
let failures = 0;
const check = (ok, message) => { console.log (ok ? `  ${message}` : `FAIL: ${message}`); failures += ok ? 0 : 1; };
if (typeof gc !== 'function' || getHeapSpaceStatistics().find ((space) => space.space_name === 'new_space').space_size < 32 << 20)
    throw new Error ('realtime.mjs runs with node --expose-gc --min-semi-space-size=64 --max-semi-space-size=64');

const counts = (api) => ({ allocations: api.delvox_test_allocations(), frees: api.delvox_test_frees(), pages: api.delvox_test_memory_pages() });
const same = (a, b) => a.allocations === b.allocations && a.frees === b.frees && a.pages === b.pages;
const describe = (from, to) => `${to.allocations - from.allocations} allocations, ${to.frees - from.frees} frees, ${from.pages} -> ${to.pages} pages`;

// Every parameter to a value of its range that changes with the block, the link's switch and the
// bypass at their own rates: what a host automating everything at once sends.
function moveEverything (set, block)
{
    for (let i = 0; i < parameters.length; ++i)
    {
        const p = parameters[i];
        if (p.id === 'link')
            set (p.id, (block >> 4) & 1);
        else
            set (p.id, p.minimum + (p.maximum - p.minimum) * (((block * (i + 3)) % 97) / 96));
    }
}

// 1. The module's own calls.
{
    const probe = new Engine (counting, 48000, 128, 2);
    const before = counts (probe.api);
    probe.api.delvox_test_allocate (64);
    const after = counts (probe.api);
    check (after.allocations > before.allocations && after.frees > before.frees,
           `the count sees a deliberate allocation (${describe (before, after)})`);
    probe.dispose();

    const product = new WebAssembly.Instance (new WebAssembly.Module (readFileSync (join (dist, 'delvox.wasm'))), {}).exports;
    let grew = true;
    try { product.memory.grow (1); } catch { grew = false; }
    check (! grew, `delvox.wasm's memory cannot grow (${product.memory.buffer.byteLength >> 20} MB, its maximum): nothing detaches its buffer`);

    // rate | block the engine is made for | frames per call | channels
    const cases = [[48000, 128, 128, 2], [44100, 128, 128, 1], [48000, 1, 1, 2], [96000, 128, 1, 2]];
    for (const [rate, maxBlock, frames, channels] of cases)
    {
        const engine = new Engine (counting, rate, maxBlock, channels);
        const buffer = engine.api.memory.buffer, views = [...engine.channels];
        let seed = 1;
        const fill = () => { for (const view of engine.channels) for (let i = 0; i < frames; ++i) view[i] = ((seed = (seed * 69069 + 1) >>> 0) / 2 ** 32 - 0.5); };
        fill();
        engine.process (frames, false);
        const start = counts (engine.api);
        const blocks = frames === 1 ? 40000 : 4000;
        for (let block = 0; block < blocks; ++block)
        {
            moveEverything ((id, value) => engine.set (id, value), block);
            if (block % 500 === 250)
                engine.userWroteOutput (engine.api.delvox_web_held_value (0, 5), -3, true);
            if (block % 500 === 400)
                engine.forgetOutput();
            if (block === blocks / 2)
                engine.reset();
            fill();
            engine.process (frames, (block >> 3) % 3 === 0);
        }
        const end = counts (engine.api);
        const kept = engine.api.memory.buffer === buffer && buffer.byteLength > 0 && engine.channels.every ((view, c) => view === views[c] && view.length === maxBlock);
        check (same (start, end) && kept && engine.channels.every ((view) => view.every (Number.isFinite)),
               `${blocks} blocks of ${frames} at ${rate} Hz (${channels} channel${channels > 1 ? 's' : ''}, made for ${maxBlock}), every parameter, the link and the bypass moving: ${describe (start, end)}, the same buffer and views`);
        engine.dispose();
    }
}

// 2. The worklet's process, in a stand-in for the AudioWorkletGlobalScope.
let Processor = null;
globalThis.sampleRate = 48000;
globalThis.AudioWorkletProcessor = class { constructor() { this.port = { postMessage() {}, onmessage: null }; } };
globalThis.registerProcessor = (name, processor) => { Processor = processor; };
await import (join (dist, 'worklet.js'));

const newSpace = () => getHeapSpaceStatistics().find ((space) => space.space_name === 'new_space').space_used_size;
const quantum = 128;
const blocks = (n) => Array.from ({ length: n }, () => new Float32Array (quantum).map (() => Math.random() - 0.5));

// Renders quanta blocks through a processor and measures the JavaScript heap and the module's
// allocator over them, after a warm-up that lets V8 compile process.
function renderThrough (processor, inputs, outputs, quanta)
{
    const setMessages = parameters.map ((p) => ({ data: { type: 'set', id: p.id, value: p.defaultValue } }));
    const bypass = { data: { type: 'bypass', value: false } };
    const run = (from, to) =>
    {
        for (let block = from; block < to; ++block)
        {
            // Messages arrive between quanta, made before: the structured clone is the browser's.
            if (block % 64 === 0)
                for (const message of setMessages)
                    processor.port.onmessage (message);
            if (block % 200 === 0)
            {
                bypass.data.value = ! bypass.data.value;
                processor.port.onmessage (bypass);
            }
            processor.process (inputs, outputs);
        }
    };
    let done = 0;
    const measure = (n) =>
    {
        gc();
        const before = newSpace();
        run (done, done += n);
        return newSpace() - before;
    };
    measure (20000);
    const api = processor.engine.api, buffer = api.memory.buffer, views = [...processor.engine.channels];
    const wasmBefore = counts (api);
    // The least of three runs, less what reading the heap's figures costs: a one-off (V8 compiling
    // again) shows in one run, an allocation per block in all.
    const bytes = Math.min (measure (quanta), measure (quanta), measure (quanta)) - Math.min (measure (0), measure (0));
    const wasmAfter = counts (api);
    return { bytes, wasm: describe (wasmBefore, wasmAfter), wasmSame: same (wasmBefore, wasmAfter),
             kept: api.memory.buffer === buffer && buffer.byteLength > 0 && processor.engine.channels.every ((view, c) => view === views[c] && view.length === quantum) };
}

{
    const quanta = 40000; // 107 s at 48 kHz, three times
    const values = { 'PRE-GAIN': 6, mix: 70, 'hi-cut': 9000, 'low-cut': 80 };
    // inputs | outputs | what it is
    const layouts = [
        [[blocks (2)], [blocks (2)], 'stereo in, stereo out'],
        [[blocks (1)], [blocks (2)], 'mono in, stereo out'],
        [[[]], [blocks (2)], 'no input connected'],
    ];
    for (const [inputs, outputs, what] of layouts)
    {
        const processor = new Processor ({ processorOptions: { module: counting, channels: 2, values } });
        const result = renderThrough (processor, inputs, outputs, quanta);
        check (result.bytes < quanta / 8 && result.wasmSame && result.kept,
               `the worklet's process, ${quanta} quanta (${what}): ${result.bytes} bytes of JavaScript objects (less than one per 8 quanta), ${result.wasm}, the same buffer and views`);
    }

    // The measure catches a small array made per block.
    class Allocating extends Processor
    {
        process (inputs, outputs) { this.last = [outputs.length]; return super.process (inputs, outputs); }
    }
    const result = renderThrough (new Allocating ({ processorOptions: { module: counting, channels: 2, values } }), [blocks (2)], [blocks (2)], quanta);
    check (result.bytes >= quanta * 16, `the measure sees one small array per block (${result.bytes} bytes over ${quanta} quanta)`);
}

// The source of process: per block it makes no object or array, closure, view or message.
{
    const source = readFileSync (join (dist, 'worklet.js'), 'utf8');
    const body = source.match (/\n {4}process \(inputs, outputs\)\n {4}\{\n([\s\S]*?)\n {4}\}\n/)?.[1] ?? '';
    const code = body.replace (/\/\/.*$/gm, '');
    // what it must not contain | what that would make
    const forbidden = [
        [/\bnew\b/, 'new'], [/=>|\bfunction\b/, 'a closure'], [/[=(,:?]\s*\[/, 'an array literal'], [/[=(,:?]\s*\{/, 'an object literal'],
        [/\.\.\./, 'a spread'], [/`/, 'a template string'], [/postMessage/, 'a message'],
        [/\.(subarray|slice|map|filter|concat|from|of|bind|entries|keys|values|forEach)\b/, 'a view, copy or iterator'],
    ];
    const found = forbidden.filter (([pattern]) => pattern.test (code)).map (([, what]) => what);
    check (body.length > 200 && found.length === 0, `worklet.js's process (${body.split ('\n').length} lines) makes no ${forbidden.map (([, w]) => w).join (', ')}${found.length ? `: it has ${found.join (', ')}` : ''}`);
}

// 3. In headless Chromium's AudioWorklet: the same processor over a long offline render, parameters
// and the bypass moved by message (tests/web/page/realtime.html).
{
    const server = await serve ([dist, join (new URL ('.', import.meta.url).pathname, 'page'), join (webBuild, 'obj')]);
    const browser = await launch();
    try
    {
        const page = await browser.context.newPage();
        await page.goto (`${server.url}/realtime.html`);
        await page.waitForFunction (() => window.result || window.failure, null, { timeout: 120000 });
        const { result, failure } = await page.evaluate (() => ({ result: window.result, failure: window.failure }));
        check (! failure && result.quanta > 10000 && result.allocations === 0 && result.frees === 0 && result.kept,
               failure ? `the worklet in Chromium: ${failure}`
                       : `the worklet in Chromium's OfflineAudioContext, ${result.quanta} quanta, ${result.moves} times every parameter and the bypass moved: ${result.allocations} allocations, ${result.frees} frees, the memory's buffer and the views kept: ${result.kept}`);
    }
    finally
    {
        await browser.close();
        server.close();
    }
}

if (failures)
    process.exit (1);
console.log ('Nothing on the web\'s audio thread allocates');
