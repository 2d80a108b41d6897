// The module's C interface built natively (x86-64, the engine's SSE2 code): reads two channels of
// FRAMES float samples (left, then right) from stdin, runs tests/web/scenario.h at 48 kHz, writes
// the output the same way to stdout.
#include "tests/web/scenario.h"
#include "web/wasm/delvox_web.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

int main (int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi (argv[1]) : 0;
    std::vector<float> audio (2 * (size_t) frames);
    if (frames <= 0 || std::fread (audio.data(), sizeof (float), audio.size(), stdin) != audio.size())
        return 1;

    auto* delvox = delvox_web_create (48000.0, scenarioBlock, 2);
    bool bypassed = false;
    for (int block = 0; block * scenarioBlock < frames; ++block)
    {
        for (const auto& step : scenario)
            if (step.block == block)
            {
                if (step.index < 0)
                    bypassed = step.value != 0.0f;
                else
                    delvox_web_set (delvox, step.index, step.value);
            }

        const int start = block * scenarioBlock, length = frames - start < scenarioBlock ? frames - start : scenarioBlock;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                delvox_web_channel (delvox, c)[i] = audio[(size_t) (c * frames + start + i)];
        delvox_web_process (delvox, length, bypassed ? 1 : 0);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                audio[(size_t) (c * frames + start + i)] = delvox_web_channel (delvox, c)[i];
    }
    delvox_web_destroy (delvox);
    return std::fwrite (audio.data(), sizeof (float), audio.size(), stdout) == audio.size() ? 0 : 1;
}
