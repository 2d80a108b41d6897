// Delvox for Node: renders Float32Arrays as delvox-render renders a file.
import { readFileSync } from 'node:fs';
import { Engine, heldValue as held } from './engine.js';

export { parameters, presets, product } from './parameters.js';
export { Engine } from './engine.js';
export { writeState, readState } from './state.js';

let compiled = null;

// delvox.wasm, compiled once.
export function wasmModule()
{
    compiled ??= new WebAssembly.Module (readFileSync (new URL ('./delvox.wasm', import.meta.url)));
    return compiled;
}

export const latency = 6;

// Renders channels (one or two Float32Arrays of the same length) at sampleRate with values (by
// parameter ID, in the parameters' units; the others at their defaults), in blocks of blockSize
// frames, the last one filled up with silence. Returns as many Float32Arrays as long as the input:
// aligned with it, or with raw, delayed by the latency (delvox-render --raw). bypassed renders the
// input through the bypass.
export function render (channels, sampleRate, values = {}, { blockSize = 512, raw = false, bypassed = false } = {})
{
    if (! Array.isArray (channels) || channels.length < 1 || channels.length > 2
        || channels.some ((c) => ! (c instanceof Float32Array) || c.length !== channels[0].length))
        throw new TypeError ('render takes one or two Float32Arrays of the same length');
    if (! Number.isInteger (blockSize) || blockSize < 1 || blockSize > 65536)
        throw new RangeError ('blockSize is a whole number from 1 to 65536');

    const engine = new Engine (wasmModule(), sampleRate, blockSize, channels.length);
    try
    {
        engine.setAll (values);
        const frames = channels[0].length;
        const skip = raw ? 0 : engine.latency;
        const total = frames + skip;
        const outputs = channels.map (() => new Float32Array (frames));

        for (let start = 0; start < total; start += blockSize)
        {
            const available = Math.max (0, Math.min (blockSize, frames - start));
            engine.channels.forEach ((buffer, c) =>
            {
                buffer.fill (0);
                if (available > 0)
                    buffer.set (channels[c].subarray (start, start + available));
            });

            engine.process (blockSize, bypassed);

            const first = Math.max (start, skip), end = Math.min (start + blockSize, total);
            if (end > first)
                engine.channels.forEach ((buffer, c) => outputs[c].set (buffer.subarray (first - start, end - start), first - skip));
        }

        return outputs;
    }
    finally
    {
        engine.dispose();
    }
}

// The value a parameter holds once set to value: clamped and on its grid, as on the desktop.
export function heldValue (id, value) { return held (wasmModule(), id, value); }
