// Delvox as a Web Audio Module (WAM 2): the default export is the module's class. Its audio node
// runs the engine in the AudioWorklet (worklet.js) and answers the WamNode interface: parameter
// infos and values, state as the desktop's saved-state block, compensation delay 6 samples.
import { WebAudioModule } from './sdk.js';
import { parameters, product } from './parameters.js';
import { writeState, readState } from './state.js';
import { heldValue } from './engine.js';
import { LinkModel } from './link.js';
import { proportionOf, valueAt, valueText } from './values.js';

const here = new URL ('.', import.meta.url);
const latency = 6;

let compiled = null;
async function wasmModule()
{
    compiled ??= WebAssembly.compileStreaming
        ? WebAssembly.compileStreaming (fetch (new URL ('delvox.wasm', here)))
        : fetch (new URL ('delvox.wasm', here)).then ((r) => r.arrayBuffer()).then ((b) => WebAssembly.compile (b));
    return compiled;
}

function parameterInfo (p)
{
    return {
        id: p.id, label: p.name, type: p.kind === 'toggle' ? 'boolean' : 'float', defaultValue: p.defaultValue,
        minValue: p.minimum, maxValue: p.maximum, discreteStep: p.step, exponent: 0, choices: [], units: p.unit,
        normalize: (value) => proportionOf (p, value),
        denormalize: (proportion) => valueAt (p, proportion),
        valueString: (value) => valueText (p, value),
    };
}

class DelvoxNode extends AudioWorkletNode
{
    constructor (module, wasm, values)
    {
        super (module.audioContext, 'delvox', {
            numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [2], channelCount: 2, channelCountMode: 'explicit',
            processorOptions: { module: wasm, channels: 2, values } });
        this.module = module;
        this.wasm = wasm;
        this.values = { ...values };
        this.link = new LinkModel (wasm, this.values, (message) => this.port.postMessage (message));
        this.listeners = new Set();
    }

    get groupId() { return this.module.groupId; }
    get moduleId() { return this.module.moduleId; }
    get instanceId() { return this.module.instanceId; }

    async getParameterInfo (...ids)
    {
        const chosen = ids.length ? parameters.filter ((p) => ids.includes (p.id)) : parameters;
        return Object.fromEntries (chosen.map ((p) => [p.id, parameterInfo (p)]));
    }

    async getParameterValues (normalized = false, ...ids)
    {
        const chosen = ids.length ? parameters.filter ((p) => ids.includes (p.id)) : parameters;
        return Object.fromEntries (chosen.map ((p) => [p.id, {
            id: p.id, normalized, value: normalized ? proportionOf (p, this.values[p.id]) : this.values[p.id] }]));
    }

    async setParameterValues (data)
    {
        for (const { id, value, normalized } of Object.values (data))
        {
            const p = parameters.find ((q) => q.id === id);
            if (p && Number.isFinite (Number (value)))
                this.setValue (id, normalized ? valueAt (p, Number (value)) : Number (value));
        }
    }

    // One parameter, in its own units, as the desktop holds it, set by the host; the panel follows.
    setValue (id, value)
    {
        this.link.write (id, value);
        this.changed();
    }

    // The GUI's own gestures, with the link's rule.
    userSetValue (id, value)
    {
        this.link.userSet (id, value);
        this.changed();
    }

    changed()
    {
        for (const listener of this.listeners)
            for (const id of Object.keys (this.values))
                listener (id, this.values[id]);
    }

    setBypassed (bypassed) { this.port.postMessage ({ type: 'bypass', value: bypassed }); }

    async getState() { return writeState (this.values); }

    async setState (state)
    {
        const values = readState (state, (id, value) => heldValue (this.wasm, id, value));
        this.link.forget();
        for (const [id, value] of Object.entries (values))
            this.setValue (id, value);
    }

    async getCompensationDelay() { return latency; }

    // Automation events set parameters as they arrive; Delvox sends none.
    scheduleEvents (...events)
    {
        for (const event of events)
            if (event.type === 'wam-automation')
                this.setValue (event.data.id, event.data.normalized
                    ? valueAt (parameters.find ((p) => p.id === event.data.id) ?? parameters[0], event.data.value) : event.data.value);
    }

    clearEvents() {}
    connectEvents() {}
    disconnectEvents() {}
    destroy() { this.port.postMessage ({ type: 'reset' }); this.disconnect(); this.port.close(); }
}

export default class DelvoxWam extends WebAudioModule
{
    constructor (groupId, audioContext)
    {
        super (groupId, audioContext);
        Object.assign (this._descriptor, {
            identifier: product.identifier, name: product.name, vendor: product.vendor, version: product.version,
            description: product.description, website: product.website, apiVersion: '2.0.0',
            keywords: ['saturation', 'distortion', 'effect'], isInstrument: false, thumbnail: '',
            hasAudioInput: true, hasAudioOutput: true, hasAutomationInput: true, hasAutomationOutput: false,
            hasMidiInput: false, hasMidiOutput: false, hasMpeInput: false, hasMpeOutput: false,
            hasOscInput: false, hasOscOutput: false, hasSysexInput: false, hasSysexOutput: false });
        this._guiModuleUrl = new URL ('gui.js', here).href;
    }

    async createAudioNode (initialState)
    {
        const wasm = await wasmModule();
        await this.audioContext.audioWorklet.addModule (new URL ('worklet.js', here).href);
        const values = Object.fromEntries (parameters.map ((p) => [p.id, p.defaultValue]));
        const node = new DelvoxNode (this, wasm, values);
        if (initialState)
            await node.setState (initialState);
        return node;
    }

    async initialize (state)
    {
        this.audioNode = await this.createAudioNode (state);
        this.initialized = true;
        return this;
    }
}
