// The page: the panel, the presets, a file played or rendered through Delvox, the microphone.
import { parameters, presets } from './parameters.js';
import { heldValue } from './engine.js';
import { LinkModel } from './link.js';
import { createPanel, zooms } from './panel.js';
import { writeState, readState } from './state.js';
import { encodeWav } from './wav.js';

const $ = (id) => document.getElementById (id);
const status = (text) => { $('status').textContent = text; };
// delvox.html (the page in one file, for file:// where nothing may be fetched) brings the module's
// bytes and the worklet's address with it.
const wasm = await WebAssembly.compile (globalThis.delvoxWasmBytes ?? await (await fetch ('delvox.wasm')).arrayBuffer());
const workletUrl = globalThis.delvoxWorkletUrl ?? 'worklet.js';

// The values by ID, and whatever runs them now.
const values = Object.fromEntries (parameters.map ((p) => [p.id, p.defaultValue]));
const listeners = new Set();
let live = null, liveContext = null, source = null, audio = null, bypassed = false, microphoneGate = null;

const model = new LinkModel (wasm, values, (message) => live?.port.postMessage (message));
const changed = () => parameters.forEach (({ id }) => listeners.forEach ((listener) => listener (id, values[id])));
// A value written as a host or a state writes it; the panel's own are the user's gestures.
const set = (id, value) => { model.write (id, value); changed(); };
const panel = createPanel ({ get: (id) => model.shown (id), set: (id, value) => { model.userSet (id, value); changed(); },
                             listen: (callback) => listeners.add (callback) });
$('panel').append (panel);

for (const [i, preset] of presets.entries())
    $('preset').append (new Option (preset.name, String (i)));
$('preset').addEventListener ('change', () =>
{
    const preset = presets[Number ($('preset').value)];
    if (preset)
    {
        model.forget();
        Object.entries (preset.values).forEach (([id, value]) => set (id, value));
        status (`${preset.name}: ${preset.description}`);
    }
});
for (const zoom of zooms)
    $('zoom').append (new Option (`${zoom * 100} %`, String (zoom)));
$('zoom').addEventListener ('change', () => panel.setZoom (Number ($('zoom').value)));
document.addEventListener ('keydown', (event) =>
{
    if (! (event.ctrlKey || event.metaKey) || ! ['+', '=', '-'].includes (event.key))
        return;
    event.preventDefault();
    const at = zooms.indexOf (panel.getZoom()) + (event.key === '-' ? -1 : 1);
    $('zoom').value = String (panel.setZoom (zooms[Math.max (0, Math.min (zooms.length - 1, at))]));
});

async function delvoxNode (context, channels)
{
    await context.audioWorklet.addModule (workletUrl);
    const node = new AudioWorkletNode (context, 'delvox', {
        numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [channels], channelCount: channels,
        channelCountMode: 'explicit', processorOptions: { module: wasm, channels, values: { ...values }, bypassed, handSetOutput: model.word } });
    return node;
}

function stopLive()
{
    source?.stop?.();
    source?.disconnect();
    live?.disconnect();
    liveContext?.close();
    source = live = liveContext = null;
    $('play').textContent = 'Play';
    $('unmute').disabled = true;
}

async function openFile (file)
{
    stopLive();
    try
    {
        const bytes = await file.arrayBuffer();
        audio = await new OfflineAudioContext (1, 1, 48000).decodeAudioData (bytes);
        $('fileName').textContent = `${file.name}: ${audio.numberOfChannels === 1 ? 'mono' : 'stereo'}, ${audio.sampleRate} Hz, ${audio.duration.toFixed (1)} s`;
        $('play').disabled = $('render').disabled = audio.numberOfChannels > 2;
        status (audio.numberOfChannels > 2 ? 'Delvox takes mono and stereo files.' : '');
    }
    catch (error)
    {
        audio = null;
        $('play').disabled = $('render').disabled = true;
        status (`${file.name} cannot be read as audio (${error.message}).`);
    }
}

$('file').addEventListener ('change', () => $('file').files[0] && openFile ($('file').files[0]));
$('drop').addEventListener ('dragover', (event) => { event.preventDefault(); $('drop').classList.add ('over'); });
$('drop').addEventListener ('dragleave', () => $('drop').classList.remove ('over'));
$('drop').addEventListener ('drop', (event) =>
{
    event.preventDefault();
    $('drop').classList.remove ('over');
    if (event.dataTransfer.files[0])
        openFile (event.dataTransfer.files[0]);
});

$('play').addEventListener ('click', async () =>
{
    if (source)
        return stopLive();
    liveContext = new AudioContext ({ sampleRate: audio.sampleRate, latencyHint: 'playback' });
    live = await delvoxNode (liveContext, audio.numberOfChannels);
    source = new AudioBufferSourceNode (liveContext, { buffer: audio });
    source.connect (live).connect (liveContext.destination);
    source.onended = () => source && stopLive();
    source.start();
    $('play').textContent = 'Stop';
});

$('bypass').addEventListener ('change', () =>
{
    bypassed = $('bypass').checked;
    live?.port.postMessage ({ type: 'bypass', value: bypassed });
});

// An offline render of the whole file at its rate; progress from the context's suspensions.
$('render').addEventListener ('click', async () =>
{
    $('render').disabled = true;
    $('progress').hidden = false;
    $('download').hidden = true;
    const context = new OfflineAudioContext (audio.numberOfChannels, audio.length, audio.sampleRate);
    const node = await delvoxNode (context, audio.numberOfChannels);
    const player = new AudioBufferSourceNode (context, { buffer: audio });
    player.connect (node).connect (context.destination);
    player.start();
    const step = Math.max (1, Math.ceil (audio.duration / 50));
    for (let t = step; t < audio.duration; t += step)
        context.suspend (t).then (() => { $('progress').value = t / audio.duration; context.resume(); });
    const rendered = await context.startRendering();
    $('progress').value = 1;
    const channels = Array.from ({ length: rendered.numberOfChannels }, (_, c) => rendered.getChannelData (c));
    const link = $('download');
    URL.revokeObjectURL (link.href);
    link.href = URL.createObjectURL (new Blob ([encodeWav (channels, rendered.sampleRate)], { type: 'audio/wav' }));
    link.download = `${($('file').files[0]?.name ?? 'audio').replace (/\.[^.]*$/, '')}-delvox.wav`;
    link.hidden = false;
    $('render').disabled = false;
    status ('Rendered: 32-bit float WAV, delayed by the latency of 6 samples as delvox-render --raw writes it.');
});

// The microphone through Delvox, its input silent until unmuted (as in the application).
$('mic').addEventListener ('click', async () =>
{
    stopLive();
    try
    {
        const stream = await navigator.mediaDevices.getUserMedia ({ audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false } });
        liveContext = new AudioContext ({ latencyHint: 'interactive' });
        live = await delvoxNode (liveContext, 2);
        const input = new MediaStreamAudioSourceNode (liveContext, { mediaStream: stream });
        const gate = new GainNode (liveContext, { gain: 0 });
        microphoneGate = gate;
        input.connect (gate).connect (live).connect (liveContext.destination);
        source = { disconnect: () => { input.disconnect(); stream.getTracks().forEach ((t) => t.stop()); } };
        $('unmute').disabled = false;
        $('unmute').textContent = 'Unmute input';
        $('unmute').onclick = () =>
        {
            const muted = gate.gain.value === 0;
            gate.gain.value = muted ? 1 : 0;
            $('unmute').textContent = muted ? 'Mute input' : 'Unmute input';
        };
        status ('The microphone is muted: unmute it when your headphones are on, or the speakers will feed back.');
    }
    catch (error)
    {
        status (`No microphone: ${error.message}`);
    }
});

$('saveState').addEventListener ('click', () =>
{
    const link = document.createElement ('a');
    link.href = URL.createObjectURL (new Blob ([writeState (values)]));
    link.download = 'Delvox.state';
    link.click();
});
$('loadState').addEventListener ('change', async () =>
{
    const file = $('loadState').files[0];
    try
    {
        const loaded = readState (await file.arrayBuffer(), (id, value) => heldValue (wasm, id, value));
        model.forget();
        Object.entries (loaded).forEach (([id, value]) => set (id, value));
        status (`Loaded ${file.name}.`);
    }
    catch (error)
    {
        status (`${file.name} cannot be loaded: ${error.message}.`);
    }
});

// For the page's tests: the parameter values, the model, and the microphone's input gain.
window.delvox = { values, set, model, panel, microphoneGain: () => microphoneGate?.gain.value ?? null };
document.body.dataset.ready = 'true';
