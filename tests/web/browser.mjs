// Headless Chromium (Debian's, driven by playwright-core) with nothing from the network: pages are
// served from folders by a local server, and every other request fails.
import { createServer } from 'node:http';
import { readFile, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, extname, normalize } from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire (new URL ('../../web/package.json', import.meta.url));
const { chromium } = require ('playwright-core');

const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.wasm': 'application/wasm',
                '.wav': 'audio/wav', '.png': 'image/png', '.svg': 'image/svg+xml', '.json': 'application/json', '.css': 'text/css' };

// Serves each folder's files at the same paths (the first folder that has a file wins).
export async function serve (folders)
{
    const server = createServer (async (request, response) =>
    {
        const path = normalize (decodeURIComponent (new URL (request.url, 'http://x').pathname)).replace (/^(\.\.[/\\])+/, '');
        for (const folder of folders)
        {
            try
            {
                const body = await readFile (join (folder, path));
                response.writeHead (200, { 'content-type': types[extname (path)] ?? 'application/octet-stream' });
                return response.end (body);
            }
            catch {}
        }
        response.writeHead (404).end();
    });
    await new Promise ((resolve) => server.listen (0, '127.0.0.1', resolve));
    return { url: `http://127.0.0.1:${server.address().port}`, close: () => server.close() };
}

// fakeMedia: a fake microphone, allowed without asking.
export async function launch ({ fakeMedia = false } = {})
{
    const profile = await mkdtemp (join (tmpdir(), 'delvox-chromium-'));
    const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                  '--disable-component-update', '--disable-sync'];
    if (fakeMedia)
        args.push ('--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream');
    if (process.getuid?.() === 0)
        args.push ('--no-sandbox');
    // A new profile folder each time (playwright passes it as --user-data-dir).
    const context = await chromium.launchPersistentContext (profile, { executablePath: '/usr/bin/chromium', args, headless: true });
    // Nothing leaves the machine, and a page that tries is a failure: close() lists what was refused.
    const refused = [];
    await context.route ((url) => ! url.href.startsWith ('http://127.0.0.1:') && url.protocol !== 'file:',
                         (route) => { refused.push (route.request().url()); return route.abort(); });
    return {
        context,
        close: async () =>
        {
            await context.close();
            await rm (profile, { recursive: true, force: true });
            if (refused.length)
            {
                console.log (`FAIL: the pages asked the network for ${refused.join (', ')}`);
                process.exitCode = 1;
            }
        },
    };
}
