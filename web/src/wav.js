// 32-bit float WAV files (format 3), interleaved, little-endian.
export function encodeWav (channels, sampleRate)
{
    const frames = channels[0].length, count = channels.length;
    const bytes = new ArrayBuffer (44 + 4 * frames * count);
    const view = new DataView (bytes);
    const text = (at, s) => [...s].forEach ((c, i) => view.setUint8 (at + i, c.charCodeAt (0)));
    text (0, 'RIFF');
    view.setUint32 (4, 36 + 4 * frames * count, true);
    text (8, 'WAVEfmt ');
    view.setUint32 (16, 16, true);
    view.setUint16 (20, 3, true);
    view.setUint16 (22, count, true);
    view.setUint32 (24, sampleRate, true);
    view.setUint32 (28, sampleRate * 4 * count, true);
    view.setUint16 (32, 4 * count, true);
    view.setUint16 (34, 32, true);
    text (36, 'data');
    view.setUint32 (40, 4 * frames * count, true);
    for (let i = 0, at = 44; i < frames; ++i)
        for (let c = 0; c < count; ++c, at += 4)
            view.setFloat32 (at, channels[c][i], true);
    return bytes;
}
