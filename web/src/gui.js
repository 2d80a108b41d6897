// The Web Audio Module's GUI: the panel, on the module's audio node.
import { createPanel } from './panel.js';

export async function createElement (plugin)
{
    const node = plugin.audioNode;
    return createPanel ({
        get: (id) => node.link.shown (id),
        set: (id, value) => node.userSetValue (id, value),
        listen: (callback) => node.listeners.add (callback),
    });
}
