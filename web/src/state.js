// The desktop's saved-state block, so states move between the page and the DAW both ways: the
// bytes "VC2!", the length of the text (little-endian 32 bits), the XML as one line of UTF-8 and
// a zero byte. The XML is the parameter tree: <PARAMETERS> with a <PARAM id value/> for each
// parameter, in the desktop's order.
import { parameters } from './parameters.js';

const magic = [0x56, 0x43, 0x32, 0x21];
const treeOrder = ['POST-GAIN', 'PRE-GAIN', 'hi-cut', 'link', 'low-cut', 'mix'];
const byId = new Map (parameters.map ((p) => [p.id, p]));

// A parameter's float as the desktop writes it: the shortest text that reads back as the same
// double, with ".0" on whole numbers.
function numberText (value)
{
    const double = Math.fround (value);
    const text = String (Object.is (double, -0) ? -0 : double);
    return Number.isInteger (double) ? `${text}.0` : text;
}

// The block for these values (by ID; the others at their defaults).
export function writeState (values)
{
    const entries = treeOrder.map ((id) =>
    {
        const value = values[id] ?? byId.get (id).defaultValue;
        const number = id === 'link' ? (! (Number (value) < 0.5) ? 1 : 0) : Number (value);
        return `<PARAM id="${id}" value="${numberText (number)}"/>`;
    });
    const text = new TextEncoder().encode (`<?xml version="1.0" encoding="UTF-8"?> <PARAMETERS>${entries.join ('')}</PARAMETERS>`);
    const block = new Uint8Array (8 + text.length + 1);
    block.set (magic);
    new DataView (block.buffer).setUint32 (4, text.length, true);
    block.set (text, 8);
    return block;
}

const unescape = (text) => text.replace (/&(lt|gt|amp|quot|apos|#x[0-9a-f]+|#[0-9]+);/gi, (_, name) =>
{
    const lower = name.toLowerCase();
    const named = { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" }[lower];
    if (named)
        return named;
    return String.fromCodePoint (lower[1] === 'x' ? parseInt (lower.slice (2), 16) : parseInt (lower.slice (1), 10));
});

// The values (by ID) a block holds, each as the parameter holds it (held (id, value)): a
// parameter the block leaves out, or gives no number, keeps its default. Throws an Error saying
// why for a block that is not one.
export function readState (data, held)
{
    const bytes = data instanceof Uint8Array ? data : new Uint8Array (data instanceof ArrayBuffer ? data : data.buffer);
    if (bytes.length < 8 || magic.some ((b, i) => bytes[i] !== b))
        throw new Error ('it is not a Delvox state (no saved-state block)');
    const length = new DataView (bytes.buffer, bytes.byteOffset, bytes.byteLength).getUint32 (4, true);
    if (length === 0)
        throw new Error ('its saved-state block is empty');
    let text = bytes.subarray (8, 8 + Math.min (length, bytes.length - 8));
    const zero = text.indexOf (0);
    if (zero >= 0)
        text = text.subarray (0, zero);
    let xml;
    try
    {
        xml = new TextDecoder ('utf-8', { fatal: true }).decode (text);
    }
    catch
    {
        throw new Error ('its text is not valid UTF-8');
    }
    const root = /^\s*(?:<\?[^]*?\?>\s*)?<([A-Za-z_][\w.:-]*)[\s/>]/.exec (xml);
    if (! root || root[1].toUpperCase() !== 'PARAMETERS')
        throw new Error ('its XML is not a Delvox parameter tree');

    const values = Object.fromEntries (parameters.map ((p) => [p.id, p.defaultValue]));
    for (const [, attributes] of xml.matchAll (/<PARAM\b([^>]*?)\/?>/g))
    {
        const attribute = (name) => new RegExp (`\\b${name}\\s*=\\s*(?:"([^"]*)"|'([^']*)')`).exec (attributes);
        const id = attribute ('id'), value = attribute ('value');
        const key = id && unescape (id[1] ?? id[2]);
        if (! byId.has (key) || ! value)
            continue;
        const number = Number (unescape (value[1] ?? value[2]).trim());
        if (Number.isFinite (number))
            values[key] = held (key, number);
    }
    return values;
}
