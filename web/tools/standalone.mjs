// Writes delvox.html: the page in one file that works opened from the folder (file://), where a
// page may not fetch its scripts or the WebAssembly module. The module's bytes are inline, each
// script becomes a blob: module with its imports pointed at the others; the artwork is read from
// the folder as images. The worklet is one module of its own (parameters.js, engine.js and
// worklet.js in a row) at a data: address: a file:// page's worklet loads no blob.
// usage: node standalone.mjs DIST
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const dist = process.argv[2];
// In the order they can be made: each after what it imports.
const order = ['parameters.js', 'engine.js', 'values.js', 'state.js', 'link.js', 'wav.js', 'panel.js', 'worklet.js', 'page.js'];
const sources = Object.fromEntries (order.map ((name) => [name, readFileSync (join (dist, name), 'utf8')]));
for (const [name, text] of Object.entries (sources))
    for (const [, dependency] of text.matchAll (/from '\.\/([\w.]+)'/g))
        if (order.indexOf (dependency) < 0 || order.indexOf (dependency) > order.indexOf (name))
            throw new Error (`standalone.mjs: ${name} imports ${dependency}, which is not made before it`);

// Modules without their imports and with their exports as plain declarations, one after another.
const joined = (names) => names.map ((name) => sources[name].replace (/^import [^;]*;$/gm, '').replace (/^export (?=const|function|class|let)/gm, '')).join ('\n');
const worklet = joined (['parameters.js', 'engine.js', 'worklet.js']);

const loader = `
globalThis.delvoxAssets = new URL ('.', location.href).href;
globalThis.delvoxWasmBytes = Uint8Array.from (atob (${JSON.stringify (readFileSync (join (dist, 'delvox.wasm')).toString ('base64'))}), (c) => c.charCodeAt (0));
const sources = ${JSON.stringify (sources)};
const urls = {};
for (const name of ${JSON.stringify (order)})
{
    const text = sources[name].replace (/from '\\.\\/([\\w.]+)'/g, (_, dependency) => \`from '\${urls[dependency]}'\`);
    urls[name] = URL.createObjectURL (new Blob ([text], { type: 'text/javascript' }));
}
globalThis.delvoxWorkletUrl = 'data:text/javascript;base64,${Buffer.from (worklet).toString ('base64')}';
import (urls['page.js']);
`;
const page = readFileSync (join (dist, 'index.html'), 'utf8');
const tag = '<script type="module" src="page.js"></script>';
if (! page.includes (tag))
    throw new Error ('standalone.mjs: index.html does not load page.js as expected');
writeFileSync (join (dist, 'delvox.html'), page.replace (tag, () => `<script>${loader.replaceAll ('</script', '<\\/script')}</script>`));
