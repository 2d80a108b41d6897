// "delvox-probe": worklet.js's processor, checked after every quantum: the module's allocator was
// not called (the counting variant of delvox.wasm), its memory is the same buffer, not detached,
// and the engine's views are the same objects. Posts { quanta, allocations, frees, kept } once
// processorOptions.frames are rendered.
import { registered } from './probe-hook.js';
import './worklet.js';

class Probe extends registered.delvox
{
    constructor (options)
    {
        super (options);
        const api = this.engine.api;
        this.frames = options.processorOptions.frames;
        this.buffer = api.memory.buffer;
        this.bytes = this.buffer.byteLength;
        this.views = this.engine.channels.slice();
        this.quanta = 0;
        this.kept = true;
        this.start = null;
    }

    process (inputs, outputs)
    {
        const api = this.engine.api;
        // From the second quantum on: the first applies the starting values.
        if (this.quanta === 1)
            this.start = [api.delvox_test_allocations(), api.delvox_test_frees()];
        const result = super.process (inputs, outputs);
        ++this.quanta;
        const views = this.engine.channels;
        this.kept = this.kept && api.memory.buffer === this.buffer && this.buffer.byteLength === this.bytes
            && views.length === this.views.length && views.every ((view, c) => view === this.views[c] && view.length === 128);
        if (currentFrame + 128 >= this.frames && this.start)
        {
            this.port.postMessage ({ type: 'probe', quanta: this.quanta, kept: this.kept,
                                     allocations: api.delvox_test_allocations() - this.start[0], frees: api.delvox_test_frees() - this.start[1] });
            this.start = null;
        }
        return result;
    }
}

registerProcessor ('delvox-probe', Probe);
