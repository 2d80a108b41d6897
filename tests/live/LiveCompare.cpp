// Checks the recordings of the live-audio tests.
//   delvox-live-compare match RECORDING.wav SIGNAL.wav RENDERED.wav [TOLERANCE]
//     Aligns the recording with the signal through its third channel (what the player sent),
//     then finds the shift of the recorded outputs (within +-2048 frames of that point) whose
//     largest difference from RENDERED (delvox-render --raw of SIGNAL) is smallest. Prints the
//     start frame, the shift and the difference; exit 0 when it is within TOLERANCE (1e-5).
//   delvox-live-compare align RECORDING.wav RENDERED.wav TOLERANCE
//     For a recording without the player's channel (a stereo stream taken from an audio device):
//     lines up the first frame above -60 dBFS in each, then finds the shift within +-64 frames
//     of that point whose largest difference from RENDERED is smallest, over all of RENDERED.
//     Prints the onset, the shift and the difference; exit 0 when it is within TOLERANCE.
//   delvox-live-compare levels RECORDING.wav WINDOW_MS
//     Prints the RMS level of the recorded outputs in dBFS, one line per window.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
struct Audio
{
    std::vector<float> samples; // interleaved
    int channels = 0, rate = 0;
    size_t frames = 0;

    float at (size_t frame, int channel) const { return samples[frame * (size_t) channels + (size_t) channel]; }
};

bool load (const char* path, Audio& audio)
{
    SF_INFO info {};
    SNDFILE* file = sf_open (path, SFM_READ, &info);
    if (file == nullptr)
    {
        std::fprintf (stderr, "cannot read %s\n", path);
        return false;
    }
    audio.channels = info.channels;
    audio.rate = info.samplerate;
    audio.samples.resize ((size_t) info.frames * (size_t) info.channels);
    audio.frames = (size_t) sf_readf_float (file, audio.samples.data(), info.frames);
    sf_close (file);
    return true;
}

int match (const Audio& recording, const Audio& signal, const Audio& rendered, double tolerance)
{
    if (recording.channels != 3 || signal.channels != 2 || rendered.channels != 2 || rendered.frames != signal.frames)
    {
        std::fprintf (stderr, "expected a 3-channel recording and stereo signal and render of one length\n");
        return 2;
    }

    // Where the signal entered: the first frame the player sent that is not silent, less the
    // signal's own leading silence; every sent frame must then equal the signal.
    size_t leading = 0;
    while (leading < signal.frames && signal.at (leading, 0) == 0.0f)
        ++leading;
    size_t firstSent = 0;
    while (firstSent < recording.frames && recording.at (firstSent, 2) == 0.0f)
        ++firstSent;
    if (leading == signal.frames || firstSent == recording.frames || firstSent < leading)
    {
        std::fprintf (stderr, "the signal is not in the recording\n");
        return 1;
    }
    const auto start = firstSent - leading;
    if (start + signal.frames > recording.frames)
    {
        std::fprintf (stderr, "the recording ends before the signal\n");
        return 1;
    }
    for (size_t i = 0; i < signal.frames; ++i)
    {
        if (recording.at (start + i, 2) != signal.at (i, 0))
        {
            std::fprintf (stderr, "the sent signal differs from the file at frame %zu\n", i);
            return 1;
        }
    }

    constexpr long searchFrames = 2048;
    double best = INFINITY;
    long bestShift = 0;
    for (long shift = -searchFrames; shift <= searchFrames; ++shift)
    {
        const long from = (long) start + shift;
        if (from < 0 || (size_t) from + rendered.frames > recording.frames)
            continue;

        double worst = 0.0;
        for (size_t i = 0; i < rendered.frames && worst < best; ++i)
            for (int c = 0; c < 2; ++c)
                worst = std::max (worst, (double) std::abs (recording.at ((size_t) from + i, c) - rendered.at (i, c)));

        if (worst < best)
        {
            best = worst;
            bestShift = shift;
        }
    }

    double peak = 0.0;
    for (auto s : rendered.samples)
        peak = std::max (peak, (double) std::abs (s));

    std::printf ("signal enters at frame %zu; outputs match at shift %ld with a largest difference of %.3g (render peak %.3f, %zu frames)\n",
                 start, bestShift, best, peak, rendered.frames);
    return best <= tolerance ? 0 : 1;
}

// The first frame whose left or right sample is above -60 dBFS, or the length when there is none.
size_t onset (const Audio& audio)
{
    for (size_t frame = 0; frame < audio.frames; ++frame)
        if (std::abs (audio.at (frame, 0)) > 1.0e-3f || std::abs (audio.at (frame, 1)) > 1.0e-3f)
            return frame;
    return audio.frames;
}

int align (const Audio& recording, const Audio& rendered, double tolerance)
{
    if (recording.channels != 2 || rendered.channels != 2)
    {
        std::fprintf (stderr, "expected a stereo recording and render\n");
        return 2;
    }
    const auto recordedOnset = onset (recording), renderedOnset = onset (rendered);
    if (recordedOnset == recording.frames || renderedOnset == rendered.frames)
    {
        std::fprintf (stderr, "no signal in the %s\n", recordedOnset == recording.frames ? "recording" : "render");
        return 1;
    }

    // Frames of the recording beyond its end count as silence.
    const auto recorded = [&] (long frame, int channel)
    { return frame >= 0 && (size_t) frame < recording.frames ? recording.at ((size_t) frame, channel) : 0.0f; };

    constexpr long searchFrames = 64;
    const long origin = (long) recordedOnset - (long) renderedOnset;
    double best = INFINITY;
    long bestShift = 0;
    for (long shift = -searchFrames; shift <= searchFrames; ++shift)
    {
        double worst = 0.0;
        for (size_t i = 0; i < rendered.frames && worst < best; ++i)
            for (int c = 0; c < 2; ++c)
                worst = std::max (worst, (double) std::abs (recorded (origin + shift + (long) i, c) - rendered.at (i, c)));
        if (worst < best)
        {
            best = worst;
            bestShift = shift;
        }
    }

    std::printf ("signal at frame %zu of the recording, %zu of the render; outputs match at shift %ld with a largest "
                 "difference of %.3g (%zu frames)\n",
                 recordedOnset, renderedOnset, bestShift, best, rendered.frames);
    return best <= tolerance ? 0 : 1;
}

int levels (const Audio& recording, double windowMs)
{
    const auto window = std::max<size_t> (1, (size_t) (windowMs * recording.rate / 1000.0));
    for (size_t from = 0; from + window <= recording.frames; from += window)
    {
        double sum = 0.0;
        for (size_t i = from; i < from + window; ++i)
            for (int c = 0; c < 2; ++c)
                sum += (double) recording.at (i, c) * recording.at (i, c);
        const auto rms = std::sqrt (sum / (double) (2 * window));
        std::printf ("%.3f %.2f\n", (double) from / recording.rate, rms > 0.0 ? 20.0 * std::log10 (rms) : -200.0);
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    Audio recording, signal, rendered;

    if (command == "match" && (argc == 5 || argc == 6))
    {
        if (! load (argv[2], recording) || ! load (argv[3], signal) || ! load (argv[4], rendered))
            return 2;
        return match (recording, signal, rendered, argc == 6 ? std::atof (argv[5]) : 1.0e-5);
    }

    if (command == "align" && argc == 5)
    {
        if (! load (argv[2], recording) || ! load (argv[3], rendered))
            return 2;
        return align (recording, rendered, std::atof (argv[4]));
    }

    if (command == "levels" && argc == 4)
    {
        if (! load (argv[2], recording) || recording.channels < 2)
            return 2;
        return levels (recording, std::atof (argv[3]));
    }

    std::fprintf (stderr, "usage: delvox-live-compare match RECORDING SIGNAL RENDERED [TOLERANCE]\n"
                          "       delvox-live-compare align RECORDING RENDERED TOLERANCE\n"
                          "       delvox-live-compare levels RECORDING WINDOW_MS\n");
    return 2;
}
