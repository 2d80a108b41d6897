#pragma once

// The C interface of the WebAssembly module: one Delvox per handle, parameter values as the
// parameter table gives them (the IDs' units: drive 0-11, dB, Hz, %, link 0 or 1), audio in the
// module's own channel buffers of maxBlock frames each.

#ifdef __cplusplus
extern "C"
{
#endif

typedef struct DelvoxWeb DelvoxWeb;

// Prepared for this rate, blocks of up to maxBlock frames (1 to 65536) and 1 or 2 channels;
// null for anything else or when memory runs out.
DelvoxWeb* delvox_web_create (double sampleRate, int maxBlock, int channels);
void delvox_web_destroy (DelvoxWeb* delvox);

// The buffer of one channel: the input before delvox_web_process, the output after it.
float* delvox_web_channel (DelvoxWeb* delvox, int channel);

// Sets a parameter by its index in host order (PRE-GAIN, POST-GAIN, hi-cut, low-cut, mix, link)
// to the value a host setting it would leave the parameter holding. Values set before the first
// block after create or reset apply at once; later ones glide as the desktop's do. Unknown
// indices and values that are not numbers are ignored.
void delvox_web_set (DelvoxWeb* delvox, int index, float value);

// The value the parameter holds after delvox_web_set (index, value): clamped, on its grid.
float delvox_web_held_value (int index, float value);

// The user's gesture in the panel wrote postGainDb into "POST-GAIN" while the drive and the link were
// as given: with the link on and another value than the law's on the grid, that output applies
// until the drive or the link moves (as the desktop's editor does). forget drops it (a loaded
// state or preset).
void delvox_web_user_wrote_output (DelvoxWeb* delvox, float drive, float postGainDb, int link);
void delvox_web_forget_output (DelvoxWeb* delvox);

// The link law's output in dB for a drive, and that value as "POST-GAIN" holds it.
float delvox_web_linked_output_db (float drive);
float delvox_web_law_on_grid (float drive);

// Runs frames (0 to maxBlock) of the channel buffers in place; bypassed gives the input delayed
// by the latency, with a short crossfade on a change.
void delvox_web_process (DelvoxWeb* delvox, int frames, int bypassed);

// Clears every state; the parameters' current values apply at once on the next block.
void delvox_web_reset (DelvoxWeb* delvox);

// Frames between an input sample and its output: 6.
int delvox_web_latency (const DelvoxWeb* delvox);

// Memory for the caller (the page's state blocks, the Node API's files); free with delvox_web_free.
void* delvox_web_alloc (int bytes);
void delvox_web_free (void* pointer);

#ifdef __cplusplus
}
#endif
