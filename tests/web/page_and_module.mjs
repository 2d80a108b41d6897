// node page_and_module.mjs DELVOX_RENDER WEB_BUILD: the Web Audio Module in the SDK's host, the
// page in headless Chromium (its screenshot into WEB_BUILD/screenshot.png), and the npm tarball
// installed into an empty folder, each checked against delvox-render.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { readFloatWav, firstDifference } from './wav.mjs';
import { serve, launch } from './browser.mjs';

const [delvoxRender, webBuild] = process.argv.slice (2);
const dist = join (webBuild, 'dist');
const { parameters, presets, product, render } = await import (join (dist, 'node.js'));
const work = mkdtempSync (join (tmpdir(), 'delvox-web-'));
let failures = 0;
const check = (ok, message) => { console.log (ok ? `  ${message}` : `FAIL: ${message}`); failures += ok ? 0 : 1; };
const run = (...args) => execFileSync (delvoxRender, args, { encoding: 'utf8' });

// The tables the web was built with are the desktop's.
const listed = run ('--list-params').trim().split ('\n').slice (1).map ((line) => line.split (/\s{2,}/));
check (listed.length === parameters.length && listed.every ((row, i) => row[0] === parameters[i].id && row[1] === parameters[i].name),
       'the parameters are the desktop\'s, in host order');
const presetNames = run ('--list-presets').split ('\n').filter ((line) => /^\S/.test (line)).map ((line) => line.split (/\s{2,}/)[0]);
check (JSON.stringify (presetNames) === JSON.stringify (presets.map ((p) => p.name)), 'the ten factory presets are the desktop\'s');

execFileSync ('sox', ['-R', '-n', '-b', '32', '-r', '48000', '-c', '2', '-e', 'floating-point', join (work, 'in.wav'),
                      'synth', '0.6', 'pinknoise', 'vol', '0.5', ':', 'synth', '0.3', 'sine', '0']);
const values = { 'PRE-GAIN': 3.3, 'POST-GAIN': -7.3, link: 0, 'hi-cut': 2999.7, mix: 80 };
const options = Object.entries (values).flatMap (([id, v]) => ['-p', `${id}=${v}`]);
run ('-q', '-f', ...options, '--save-state', join (work, 'desktop.state'), join (work, 'in.wav'), join (work, 'unused.wav'));

const server = await serve ([dist, join (new URL ('.', import.meta.url).pathname, 'page'), work]);
const browser = await launch ({ fakeMedia: true });
try
{
    // The module in the SDK's host.
    let page = await browser.context.newPage();
    await page.goto (`${server.url}/wam.html?state=desktop.state`);
    await page.waitForFunction (() => window.result || window.failure, null, { timeout: 60000 });
    const { result, failure } = await page.evaluate (() => ({ result: window.result, failure: window.failure }));
    check (! failure, `the SDK's host loads the module${failure ? `: ${failure}` : ''}`);
    if (result)
    {
        const d = result.descriptor;
        check (d.name === product.name && d.vendor === product.vendor && d.version === product.version && d.website === product.website,
               `descriptor: ${d.name}, ${d.vendor}, ${d.version}, ${d.website}`);
        check (result.parameters.length === 6 && result.parameters.every ((p, i) => p.id === parameters[i].id
                   && p.minValue === parameters[i].minimum && p.maxValue === parameters[i].maximum && p.defaultValue === parameters[i].defaultValue),
               `the host lists the six parameters: ${result.parameters.map ((p) => `${p.id} ${p.minValue}..${p.maxValue} (${p.defaultValue})`).join (', ')}`);
        check (result.compensationDelay === 6, `compensation delay ${result.compensationDelay}`);
        const desktopState = readFileSync (join (work, 'desktop.state'));
        check (Buffer.from (result.saved).equals (desktopState), 'a desktop state loads, and the module saves it again as the same bytes');
        check (Math.fround (result.values['PRE-GAIN']) === Math.fround (3.3) && result.values['hi-cut'] === 3000 && result.values.link === 0,
               'the loaded values are the ones the desktop holds');
        writeFileSync (join (work, 'web.state'), Buffer.from (result.defaults));
        const info = run ('-q', '-f', '-s', join (work, 'web.state'), '--save-state', join (work, 'again.state'), join (work, 'in.wav'), join (work, 'unused.wav'));
        check (readFileSync (join (work, 'again.state')).equals (Buffer.from (result.defaults)), 'a state saved by the module loads in delvox-render unchanged');
        check (result.gui === 5, `the GUI element has the panel's ${result.gui} knobs`);
    }
    await page.close();

    // The page: panel, keys, presets, zoom; an offline render of a chosen file, downloaded.
    page = await browser.context.newPage();
    await page.setViewportSize ({ width: 760, height: 580 });
    await page.goto (`${server.url}/index.html`);
    await page.waitForSelector ('body[data-ready=true]', { timeout: 30000 });
    await page.waitForFunction (() => [...document.images].every ((image) => image.complete && image.naturalWidth > 0));
    const box = await page.locator ('.delvox-panel').boundingBox();
    check (box.width === 286 && box.height === 516, `the panel is ${box.width} x ${box.height}`);
    await page.screenshot ({ path: join (webBuild, 'screenshot.png') });
    check (true, `screenshot: ${join (webBuild, 'screenshot.png')}`);

    await page.locator ('[role=slider][data-id=PRE-GAIN]').focus();
    for (let i = 0; i < 5; ++i)
        await page.keyboard.press ('ArrowUp');
    await page.keyboard.press ('PageUp');
    const drive = await page.evaluate (() => window.delvox.values['PRE-GAIN']);
    check (Math.fround (drive) === Math.fround (1.5), `five steps up and a page up turn the drive to ${drive}`);
    await page.locator ('.link').press ('Space');
    check ((await page.evaluate (() => window.delvox.values.link)) === 0, 'the link switch answers the space bar');
    const menu = await page.locator ('#preset option').count();
    await page.selectOption ('#preset', { label: 'Drum Crush' });
    const crushed = await page.evaluate (() => window.delvox.values);
    check (menu === 11 && crushed['PRE-GAIN'] === 8 && crushed.mix === 50 && crushed.link === 1, 'the preset menu holds the ten presets and sets Drum Crush');
    await page.selectOption ('#zoom', '2');
    const zoomed = await page.locator ('.delvox-panel').boundingBox();
    check (zoomed.width === 572 && zoomed.height === 1032, `at 200 % the panel is ${zoomed.width} x ${zoomed.height}`);
    await page.selectOption ('#zoom', '1');

    // The other parameters back at their defaults, as in delvox-render.
    const all = { ...Object.fromEntries (parameters.map ((p) => [p.id, p.defaultValue])), ...values };
    await page.evaluate ((v) => Object.entries (v).forEach (([id, value]) => window.delvox.set (id, value)), all);
    await page.setInputFiles ('#file', join (work, 'in.wav'));
    await page.waitForFunction (() => ! document.getElementById ('render').disabled);
    let renders = 0;
    const renderIn = async (page) =>
    {
        const download = page.waitForEvent ('download');
        await page.evaluate (() => { document.getElementById ('download').hidden = true; });
        await page.click ('#render');
        await page.waitForSelector ('#download:not([hidden])', { timeout: 60000 });
        const progress = await page.evaluate (() => document.getElementById ('progress').value);
        await page.click ('#download');
        const file = join (work, `page${++renders}.wav`);
        await (await download).saveAs (file);
        return { progress, channels: readFloatWav (file).channels };
    };
    const renderInPage = () => renderIn (page);
    const renderOnDesktop = (settings) =>
    {
        run ('-q', '-f', '--raw', '--bits', '32', '-b', '128', ...Object.entries (settings).flatMap (([id, v]) => ['-p', `${id}=${v}`]),
             join (work, 'in.wav'), join (work, 'desktop.wav'));
        return readFloatWav (join (work, 'desktop.wav')).channels;
    };
    const same = (a, b) => firstDifference (a, b) < 0;

    let rendered = await renderInPage();
    check (rendered.progress === 1 && same (rendered.channels, renderOnDesktop (values)),
           `the page's offline render, downloaded, has the bytes of delvox-render --raw (progress ${rendered.progress})`);

    // The link as in the desktop's editor: the user's drive moves the output to the law, and the
    // user's output is heard instead of the law until the drive moves.
    await page.evaluate ((v) => { window.delvox.model.forget(); Object.entries (v).forEach (([id, value]) => window.delvox.set (id, value)); },
                         Object.fromEntries (parameters.map ((p) => [p.id, p.defaultValue])));
    await page.locator ('[role=slider][data-id=PRE-GAIN]').focus();
    for (const key of ['PageUp', 'PageUp', 'PageUp', 'PageUp', 'PageUp', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp'])
        await page.keyboard.press (key);
    const linked = await page.evaluate (() => ({ ...window.delvox.values }));
    rendered = await renderInPage();
    check (Math.fround (linked['PRE-GAIN']) === Math.fround (5.5) && linked['POST-GAIN'] < -10 && same (rendered.channels, renderOnDesktop ({ 'PRE-GAIN': 5.5 })),
           `link on: the drive turned to 5.5 moves the output to the law (${linked['POST-GAIN'].toFixed (1)} dB), and the law is heard as in delvox-render`);
    await page.locator ('[role=slider][data-id=POST-GAIN]').focus();
    await page.keyboard.press ('ArrowDown');
    await page.keyboard.press ('ArrowDown');
    const handSet = await page.evaluate (() => window.delvox.values['POST-GAIN']);
    rendered = await renderInPage();
    check (same (rendered.channels, renderOnDesktop ({ 'PRE-GAIN': 5.5, link: 'off', 'POST-GAIN': handSet })),
           `link on: the output turned by hand to ${handSet.toFixed (1)} dB is heard`);
    await page.locator ('[role=slider][data-id=PRE-GAIN]').focus();
    await page.keyboard.press ('ArrowUp');
    await page.keyboard.press ('ArrowDown');
    rendered = await renderInPage();
    check (same (rendered.channels, renderOnDesktop ({ 'PRE-GAIN': 5.5 })), 'link on: once the drive moves, the law is heard again');

    // Bypassed, the render is the input delayed by the latency.
    await page.check ('#bypass');
    rendered = await renderInPage();
    await page.uncheck ('#bypass');
    const input = readFloatWav (join (work, 'in.wav')).channels;
    const delayed = input.map ((channel) => { const out = new Float32Array (channel.length); out.set (channel.subarray (0, channel.length - 6), 6); return out; });
    check (same (rendered.channels, delayed), 'bypassed, the render is the input delayed by 6 frames');

    // The microphone plays through Delvox with its input muted until the user unmutes it.
    await page.click ('#mic');
    await page.waitForFunction (() => window.delvox.microphoneGain() !== null, null, { timeout: 20000 });
    const muted = await page.evaluate (() => window.delvox.microphoneGain());
    await page.click ('#unmute');
    const unmuted = await page.evaluate (() => window.delvox.microphoneGain());
    check (muted === 0 && unmuted === 1, `the microphone's input starts muted (gain ${muted}) and the button unmutes it (gain ${unmuted})`);
    await page.close();

    // delvox.html opened from the folder, where nothing may be fetched: the same page and samples.
    page = await browser.context.newPage();
    await page.goto (`file://${join (dist, 'delvox.html')}`);
    await page.waitForSelector ('body[data-ready=true]', { timeout: 30000 });
    await page.waitForFunction (() => [...document.images].every ((image) => image.complete && image.naturalWidth > 0));
    await page.evaluate ((v) => Object.entries (v).forEach (([id, value]) => window.delvox.set (id, value)), all);
    await page.setInputFiles ('#file', join (work, 'in.wav'));
    await page.waitForFunction (() => ! document.getElementById ('render').disabled);
    rendered = await renderIn (page);
    check (same (rendered.channels, renderOnDesktop (values)), 'delvox.html opened from the folder (file://) renders the same bytes');
    await page.close();
}
finally
{
    await browser.close();
    server.close();
}

// The tarball, installed offline into an empty folder, renders.
const tarball = join (webBuild, readdirSync (webBuild).find ((name) => /^delvox-.*\.tgz$/.test (name)));
const folder = join (work, 'project');
execFileSync ('mkdir', ['-p', folder]);
// A cache of its own: the tarball needs nothing from one, and the user's may not be writable.
const npmEnvironment = { ...process.env, npm_config_cache: join (work, 'npm-cache'), npm_config_update_notifier: 'false' };
execFileSync ('npm', ['install', '--offline', '--no-audit', '--no-fund', '--silent', tarball], { cwd: folder, env: npmEnvironment });
writeFileSync (join (folder, 'render.mjs'), `
import { render, latency } from 'delvox';
const input = [new Float32Array (4800).map ((_, i) => Math.sin (i / 7) * 0.8)];
const [out] = render (input, 48000, { 'PRE-GAIN': 6 }, { blockSize: 256 });
process.stdout.write (Buffer.from (out.buffer));
`);
const installed = execFileSync ('node', ['render.mjs'], { cwd: folder });
const input = [new Float32Array (4800).map ((_, i) => Math.sin (i / 7) * 0.8)];
const [direct] = render (input, 48000, { 'PRE-GAIN': 6 }, { blockSize: 256 });
check (Buffer.from (direct.buffer).equals (installed) && direct.some ((x) => x !== 0),
       `${tarball.split ('/').pop()} installs offline into an empty folder and renders as the build does`);

// Its TypeScript types: a program that uses the API as documented compiles, and a wrong parameter
// ID does not.
writeFileSync (join (folder, 'use.mts'), `
import { render, parameters, presets, Engine, wasmModule, writeState, readState, heldValue, type Values } from 'delvox';
const values: Values = { 'PRE-GAIN': 5, link: 'off', 'hi-cut': 9000 };
const out: Float32Array[] = render ([new Float32Array (16)], 48000, values, { blockSize: 8, raw: true });
const engine = new Engine (wasmModule(), 48000, 128, 2);
engine.set ('mix', 50);
engine.process (128);
const block: Uint8Array = writeState (presets[0].values);
const back: number = readState (block, heldValue)['PRE-GAIN'] + parameters.length + out.length;
// @ts-expect-error: "drive" is no parameter ID
const wrong: Values = { drive: 3 };
export { back, wrong };
`);
const typescript = ['--noEmit', '--strict', '--module', 'nodenext', '--moduleResolution', 'nodenext', '--target', 'es2022', '--lib', 'es2022,dom', 'use.mts'];
let typed = true;
try
{
    execFileSync ('tsc', typescript, { cwd: folder, encoding: 'utf8' });
}
catch (error)
{
    typed = false;
    console.log (error.stdout);
}
check (typed, 'its TypeScript types check a program that uses it (tsc --strict), and refuse a wrong parameter ID');

rmSync (work, { recursive: true, force: true });
if (failures)
    process.exit (1);
console.log ('The module, the page and the package work');
