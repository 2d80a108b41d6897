// Types of the delvox package: the Node API (delvox/node), the engine (delvox/engine), the
// saved-state block (delvox/state) and the Web Audio Module (delvox/wam). The AudioWorklet
// processor is delvox/worklet.js, registered as "delvox".

export interface Parameter {
    id: 'PRE-GAIN' | 'POST-GAIN' | 'hi-cut' | 'low-cut' | 'mix' | 'link';
    name: string;
    minimum: number;
    maximum: number;
    step: number;
    skew: number;
    defaultValue: number;
    unit: string;
    kind: 'continuous' | 'toggle';
}

export interface Preset {
    name: string;
    description: string;
    values: Record<Parameter['id'], number>;
}

/** Values by parameter ID in the parameters' units; link also takes true/false and "on"/"off". */
export type Values = Partial<Record<Parameter['id'], number | boolean | string>>;

export interface RenderOptions {
    /** Frames per block, 1 to 65536; the last block is filled up with silence. Default 512. */
    blockSize?: number;
    /** Keep the latency (6 frames) in the output, as delvox-render --raw does. Default false. */
    raw?: boolean;
    /** Render through the bypass. */
    bypassed?: boolean;
}

export declare const parameters: Parameter[];
export declare const presets: Preset[];
export declare const product: { name: string; vendor: string; version: string; identifier: string; description: string; website: string };
export declare const latency: 6;

/** Renders one or two channels as delvox-render renders a file, with the same samples. */
export declare function render (channels: Float32Array[], sampleRate: number, values?: Values, options?: RenderOptions): Float32Array[];
/** The value a parameter holds once set to value: clamped and on its grid. */
export declare function heldValue (id: Parameter['id'], value: number): number;
/** delvox.wasm, compiled. */
export declare function wasmModule(): WebAssembly.Module;

export declare class Engine {
    constructor (module: WebAssembly.Module, sampleRate: number, maxBlock: number, channels: 1 | 2);
    readonly channels: Float32Array[];
    readonly latency: number;
    set (id: Parameter['id'], value: number | boolean | string): boolean;
    setAll (values: Values): void;
    process (frames: number, bypassed?: boolean): void;
    reset(): void;
    dispose(): void;
}

export declare function writeState (values: Values): Uint8Array;
export declare function readState (block: ArrayBuffer | Uint8Array, held: (id: Parameter['id'], value: number) => number): Record<Parameter['id'], number>;
