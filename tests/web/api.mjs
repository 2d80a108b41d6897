// node api.mjs WEB_DIST: the Node API and the state reader with bad input: each case gives a clear
// error or is made harmless, and nothing else changes.
import { join } from 'node:path';

const { render, heldValue, readState, writeState } = await import (join (process.argv[2], 'node.js'));
let failures = 0;
const check = (ok, message) => { console.log (ok ? `  ${message}` : `FAIL: ${message}`); failures += ok ? 0 : 1; };
const throwsLike = (action, pattern) => { try { action(); return false; } catch (error) { return pattern.test (error.message); } };
const tone = (n = 2048) => new Float32Array (n).map ((_, i) => 0.5 * Math.sin (i / 9));

// Refused with a reason: call | error it must give
const refused = [
    [() => render ([tone()], 4000), /cannot run one channel at 4000 Hz/],
    [() => render ([tone(), tone(), tone()], 48000), /one or two Float32Arrays/],
    [() => render ([tone (10), tone (11)], 48000), /same length/],
    [() => render ([tone()], 48000, { drive: 3 }), /"drive" is not a parameter/],
    [() => render ([tone()], 48000, {}, { blockSize: 0 }), /blockSize/],
    [() => render ([tone()], 48000, {}, { blockSize: 65537 }), /blockSize/],
    [() => readState (new Uint8Array ([1, 2, 3]), heldValue), /not a Delvox state/],
    [() => readState (new Uint8Array ([0x56, 0x43, 0x32, 0x21, 0, 0, 0, 0]), heldValue), /empty/],
    [() => readState (new Uint8Array ([0x56, 0x43, 0x32, 0x21, 4, 0, 0, 0, 0xff, 0xfe, 0x3c, 0x3e, 0]), heldValue), /UTF-8/],
    [() => readState (new Uint8Array ([0x56, 0x43, 0x32, 0x21, 6, 0, 0, 0, ...Buffer.from ('<TREE/>'), 0]), heldValue), /not a Delvox parameter tree/],
];
refused.forEach (([action, pattern], i) => check (throwsLike (action, pattern), `refused with its reason: case ${i + 1} (${pattern.source})`));

// Made harmless: non-finite and huge samples become silence or the limit, the output stays finite;
// values beyond a range are clamped, values that are not numbers leave the default.
const bad = tone();
bad[100] = NaN; bad[200] = Infinity; bad[300] = -Infinity; bad[400] = 1e30;
const [out] = render ([bad], 48000, { 'PRE-GAIN': 11 });
check (out.every (Number.isFinite) && out.some ((x) => x !== 0), 'non-finite and huge samples leave the output finite');
const clean = tone();
clean[100] = clean[200] = clean[300] = 0; clean[400] = 1000;
const [same] = render ([clean], 48000, { 'PRE-GAIN': 11 });
check (Buffer.from (same.buffer).equals (Buffer.from (out.buffer)), 'they sound as silence and the input limit of 1000 do');
check (heldValue ('hi-cut', 1e9) === 20000 && heldValue ('mix', -5) === 0 && heldValue ('PRE-GAIN', 5.55) === Math.fround (5.6),
       'values are clamped and put on the grid');
const [withNaN] = render ([tone()], 48000, { 'PRE-GAIN': NaN });
const [plain] = render ([tone()], 48000);
check (Buffer.from (withNaN.buffer).equals (Buffer.from (plain.buffer)), 'a value that is not a number leaves the default');
const loaded = readState (writeState ({ 'PRE-GAIN': 4 }).map ((byte, i, all) => (i === all.length - 1 ? 0 : byte)), heldValue);
check (loaded['PRE-GAIN'] === 4 && loaded.mix === 100, 'a state block reads back its values, the rest at their defaults');

if (failures)
    process.exit (1);
console.log ('The Node API refuses bad input with its reason or makes it harmless');
