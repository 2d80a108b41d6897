// Delvox as an AudioWorkletProcessor ("delvox"): the engine in blocks of 128 frames, one or two
// channels. processorOptions.module is the compiled delvox.wasm (a WebAssembly.Module), values
// the starting parameter values by ID, bypassed, and handSetOutput ({ drive, postGainDb }: the
// user's output heard with the link on, see link.js). Parameters change by message: { type: 'set', id, value }
// (the engine glides as on the desktop), { type: 'bypass', value }, { type: 'reset' }, and the
// link's hand-set output: { type: 'userOutput', drive, postGainDb, link }, { type: 'forgetOutput' }. The
// latency, 6 frames, is posted as { type: 'ready', latency } once the engine runs.
import { Engine } from './engine.js';

const quantum = 128;

class DelvoxProcessor extends AudioWorkletProcessor
{
    constructor (options)
    {
        super();
        const { module, values, channels = 2, bypassed = false, handSetOutput = null } = options.processorOptions ?? {};
        this.engine = new Engine (module, sampleRate, quantum, channels);
        this.engine.setAll (values);
        if (handSetOutput)
            this.engine.userWroteOutput (handSetOutput.drive, handSetOutput.postGainDb, true);
        this.bypassed = bypassed;
        this.port.onmessage = ({ data }) =>
        {
            if (data.type === 'set')
                this.engine.set (data.id, data.value);
            else if (data.type === 'bypass')
                this.bypassed = !! data.value;
            else if (data.type === 'reset')
                this.engine.reset();
            else if (data.type === 'userOutput')
                this.engine.userWroteOutput (data.drive, data.postGainDb, data.link);
            else if (data.type === 'forgetOutput')
                this.engine.forgetOutput();
        };
        this.port.postMessage ({ type: 'ready', latency: this.engine.latency });
    }

    // No allocation here: plain loops over the engine's buffers, views made once in the constructor
    // (tests/web/realtime.mjs measures it).
    process (inputs, outputs)
    {
        const input = inputs[0], output = outputs[0];
        const buffers = this.engine.channels;
        const frames = output && output.length > 0 ? output[0].length : quantum;

        // A missing input is silence; a mono input feeds both channels.
        for (let c = 0; c < buffers.length; ++c)
        {
            if (input && input.length > 0)
                buffers[c].set (input[c < input.length ? c : input.length - 1]);
            else
                buffers[c].fill (0);
        }

        this.engine.process (frames, this.bypassed);

        if (output)
        {
            for (let c = 0; c < output.length; ++c)
            {
                const buffer = buffers[c < buffers.length ? c : buffers.length - 1], out = output[c];
                // The render quantum is the engine's block; another length is copied without a view.
                if (out.length === buffer.length)
                    out.set (buffer);
                else
                    for (let i = 0; i < out.length; ++i)
                        out[i] = i < buffer.length ? buffer[i] : 0;
            }
        }
        return true;
    }
}

registerProcessor ('delvox', DelvoxProcessor);
