// node same_bytes.mjs DELVOX_RENDER WEB_DIST: the Node API and the AudioWorklet in headless
// Chromium render the cases of the ARM test (and four more, blocks of 1 to 8192) with the bytes of
// delvox-render --raw.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { readFloatWav, firstDifference } from './wav.mjs';
import { serve, launch } from './browser.mjs';

const [delvoxRender, dist] = process.argv.slice (2);
const { render } = await import (join (dist, 'node.js'));
const work = mkdtempSync (join (tmpdir(), 'delvox-web-'));
let failures = 0;
const fail = (message) => { console.log (`FAIL: ${message}`); ++failures; };

// Repeatable signals as in the ARM test, in 32-bit float so every reader gets the same samples:
// pink noise with a sweep over it, then a stop into silence.
const sox = (name, ...args) => execFileSync ('sox', ['-R', '-n', '-b', '32', ...args.slice (0, 6), join (work, name), ...args.slice (6)]);
sox ('stereo48.wav', '-r', '48000', '-c', '2', '-e', 'floating-point', 'synth', '1.5', 'pinknoise', 'vol', '0.4', ':', 'synth', '1', 'sine', '30-20000', 'vol', '0.9', ':', 'synth', '0.5', 'sine', '0');
sox ('mono44.wav', '-r', '44100', '-c', '1', '-e', 'floating-point', 'synth', '1', 'sine', '100-15000', 'vol', '0.7', ':', 'synth', '0.5', 'pinknoise', 'vol', '0.8', ':', 'synth', '0.3', 'sine', '0');

// input | values | block size
const cases = [
    ['stereo48.wav', { 'PRE-GAIN': 5.5, mix: 50, 'hi-cut': 3000 }, 512],
    ['mono44.wav', { 'PRE-GAIN': 11, link: 'off' }, 37],
    ['stereo48.wav', { 'low-cut': 200 }, 1],
    ['stereo48.wav', { 'PRE-GAIN': 3.3, link: 'off', 'POST-GAIN': -7.5, 'hi-cut': 4000, 'low-cut': 300 }, 37],
    ['mono44.wav', { 'PRE-GAIN': 7, 'hi-cut': 9000, 'low-cut': 2000, mix: 70 }, 128],
    ['stereo48.wav', { 'PRE-GAIN': 8, mix: 35 }, 4096],
    ['mono44.wav', { 'PRE-GAIN': 2, link: 'off', 'POST-GAIN': -20 }, 8192],
];

const desktop = (input, values, blockSize, name) =>
{
    const args = ['-q', '-f', '--raw', '--bits', '32', '-b', String (blockSize)];
    for (const [id, value] of Object.entries (values))
        args.push ('-p', `${id}=${value}`);
    execFileSync (delvoxRender, [...args, join (work, input), join (work, name)]);
    return readFloatWav (join (work, name)).channels;
};

const describe = (input, values, blockSize) => `${input}, ${JSON.stringify (values)}, blocks of ${blockSize}`;

for (const [input, values, blockSize] of cases)
{
    const source = readFloatWav (join (work, input));
    const want = desktop (input, values, blockSize, 'desktop.wav');
    const got = render (source.channels, source.sampleRate, values, { blockSize, raw: true });
    const at = firstDifference (got, want);
    if (at >= 0)
        fail (`Node API, ${describe (input, values, blockSize)}: other bytes from frame ${at}`);
    else
        console.log (`  same bytes, Node API: ${describe (input, values, blockSize)}`);
}

// The worklet runs in blocks of 128 frames.
const server = await serve ([dist, join (new URL ('.', import.meta.url).pathname, 'page'), work]);
const browser = await launch();
try
{
    for (const [input, values] of [cases[0], cases[1]])
    {
        const want = desktop (input, values, 128, 'desktop128.wav');
        const page = await browser.context.newPage();
        const rate = readFloatWav (join (work, input)).sampleRate;
        await page.goto (`${server.url}/offline.html?input=${input}&rate=${rate}&values=${encodeURIComponent (JSON.stringify (values))}`);
        await page.waitForFunction (() => window.result || window.failure, null, { timeout: 60000 });
        const { result, failure } = await page.evaluate (() => ({ result: window.result, failure: window.failure }));
        await page.close();
        if (failure)
        {
            fail (`AudioWorklet, ${describe (input, values, 128)}: ${failure}`);
            continue;
        }
        const got = result.channels.map ((text) => new Float32Array (new Uint8Array (Buffer.from (text, 'base64')).buffer));
        const at = firstDifference (got, want);
        if (result.latency !== 6)
            fail (`AudioWorklet reports a latency of ${result.latency}`);
        else if (at >= 0)
            fail (`AudioWorklet in an OfflineAudioContext, ${describe (input, values, 128)}: other bytes from frame ${at}`);
        else
            console.log (`  same bytes, AudioWorklet in headless Chromium: ${describe (input, values, 128)}, latency 6`);
    }
}
finally
{
    await browser.close();
    server.close();
    rmSync (work, { recursive: true, force: true });
}

if (failures)
    process.exit (1);
console.log ('The web build renders the bytes of delvox-render --raw in every case');
