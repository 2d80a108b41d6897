// Delvox's engine in a WebAssembly instance: the same code for Node, the AudioWorklet and the
// Web Audio Module. Values are in the parameters' own units, by ID.
import { parameters } from './parameters.js';

const indexOf = new Map (parameters.map ((parameter, index) => [parameter.id, index]));

// A link value as the desktop reads it: on from 0.5 up, or on, true; anything not a number is on.
export function linkValue (value)
{
    if (typeof value === 'boolean')
        return value ? 1 : 0;
    if (typeof value === 'string')
    {
        const word = value.toLowerCase();
        if (word === 'on' || word === 'true')
            return 1;
        if (word === 'off' || word === 'false')
            return 0;
    }
    const number = Number (value);
    return ! (number < 0.5) ? 1 : 0;
}

export class Engine
{
    // module: a compiled WebAssembly.Module of delvox.wasm; blocks of up to maxBlock frames.
    constructor (module, sampleRate, maxBlock, channels)
    {
        const instance = new WebAssembly.Instance (module, {});
        this.api = instance.exports;
        this.api._initialize();
        this.handle = this.api.delvox_web_create (sampleRate, maxBlock, channels);
        if (this.handle === 0)
            throw new RangeError (`Delvox cannot run ${channels === 1 ? 'one channel' : `${channels} channels`} at ${sampleRate} Hz in blocks of ${maxBlock}`);

        this.maxBlock = maxBlock;
        this.channels = [];
        for (let channel = 0; channel < channels; ++channel)
            this.channels.push (new Float32Array (this.api.memory.buffer, this.api.delvox_web_channel (this.handle, channel), maxBlock));
        this.latency = this.api.delvox_web_latency (this.handle);
    }

    // Sets a parameter by its ID; false for an ID that is not one.
    set (id, value)
    {
        const index = indexOf.get (id);
        if (index === undefined)
            return false;
        this.api.delvox_web_set (this.handle, index, id === 'link' ? linkValue (value) : Number (value));
        return true;
    }

    setAll (values)
    {
        for (const [id, value] of Object.entries (values ?? {}))
            if (! this.set (id, value))
                throw new RangeError (`"${id}" is not a parameter of Delvox`);
    }

    // Runs frames of this.channels in place.
    process (frames, bypassed = false) { this.api.delvox_web_process (this.handle, frames, bypassed ? 1 : 0); }

    reset() { this.api.delvox_web_reset (this.handle); }

    // The user's gesture wrote postGainDb into "POST-GAIN" (see LinkModel in link.js).
    userWroteOutput (drive, postGainDb, link) { this.api.delvox_web_user_wrote_output (this.handle, drive, postGainDb, link ? 1 : 0); }
    forgetOutput() { this.api.delvox_web_forget_output (this.handle); }

    dispose()
    {
        if (this.handle)
            this.api.delvox_web_destroy (this.handle);
        this.handle = 0;
    }
}

// One instance per module for the functions below.
const helpers = new WeakMap();
function helper (module)
{
    let exports = helpers.get (module);
    if (! exports)
    {
        exports = new WebAssembly.Instance (module, {}).exports;
        exports._initialize();
        helpers.set (module, exports);
    }
    return exports;
}

// The value a parameter holds once set to value (clamped, on its grid), as the desktop's does.
export function heldValue (module, id, value)
{
    const index = indexOf.get (id);
    if (index === undefined)
        throw new RangeError (`"${id}" is not a parameter of Delvox`);
    return id === 'link' ? linkValue (value) : helper (module).delvox_web_held_value (index, Number (value));
}

// The link law's output in dB for a drive, exact and as "POST-GAIN" holds it.
export const linkedOutputDb = (module, drive) => helper (module).delvox_web_linked_output_db (drive);
export const lawOnGrid = (module, drive) => helper (module).delvox_web_law_on_grid (drive);
