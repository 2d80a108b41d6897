// Reading and writing the 32-bit float WAV files the web tests compare.
import { readFileSync } from 'node:fs';

// { sampleRate, channels: [Float32Array...] } of a 32-bit float (format 3) WAV file.
export function readFloatWav (path)
{
    const bytes = readFileSync (path);
    const view = new DataView (bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let format = null, data = null;
    for (let at = 12; at + 8 <= bytes.length;)
    {
        const id = bytes.toString ('latin1', at, at + 4), size = view.getUint32 (at + 4, true);
        if (id === 'fmt ')
            format = { tag: view.getUint16 (at + 8, true), channels: view.getUint16 (at + 10, true),
                       sampleRate: view.getUint32 (at + 12, true), bits: view.getUint16 (at + 22, true) };
        else if (id === 'data')
            data = { at: at + 8, size };
        at += 8 + size + (size & 1);
    }
    // WAVE_FORMAT_EXTENSIBLE carries the float subformat in its GUID; both are float here.
    if (! format || ! data || format.bits !== 32 || (format.tag !== 3 && format.tag !== 0xfffe))
        throw new Error (`${path}: not a 32-bit float WAV file`);
    const frames = Math.floor (data.size / (4 * format.channels));
    const channels = Array.from ({ length: format.channels }, () => new Float32Array (frames));
    for (let i = 0; i < frames; ++i)
        for (let c = 0; c < format.channels; ++c)
            channels[c][i] = view.getFloat32 (data.at + 4 * (i * format.channels + c), true);
    return { sampleRate: format.sampleRate, channels };
}

// The first frame where two renders differ, or -1; channels and lengths must match too.
export function firstDifference (a, b)
{
    if (a.length !== b.length)
        return 0;
    for (let c = 0; c < a.length; ++c)
    {
        if (a[c].length !== b[c].length)
            return 0;
        const x = new Uint32Array (a[c].buffer, a[c].byteOffset, a[c].length);
        const y = new Uint32Array (b[c].buffer, b[c].byteOffset, b[c].length);
        for (let i = 0; i < x.length; ++i)
            if (x[i] !== y[i])
                return i;
    }
    return -1;
}
