// Keeps the processor class worklet.js registers, for probe-worklet.js to extend.
export const registered = {};
const register = globalThis.registerProcessor;
globalThis.registerProcessor = (name, processor) => { registered[name] = processor; register (name, processor); };
