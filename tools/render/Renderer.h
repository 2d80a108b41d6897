#pragma once

#include "core/PluginProcessor.h"
#include "tools/render/Input.h"
#include "tools/render/Temporaries.h"

#include <functional>
#include <memory>

namespace delvox::render
{
struct OutputFormat
{
    std::unique_ptr<juce::AudioFormat> format;
    int bits = 0;
};

bool isOggVorbis (const juce::File& file);

// Whether the file's extension names a container that can be written: .wav, .aif, .aiff or .flac.
bool isWritable (const juce::File& file);

// The container named by the file's extension and the sample format in it; requestedBits 0
// takes the container's default (32-bit float for WAV, 24-bit for AIFF and FLAC, which have
// no float format). Throws Error.
OutputFormat chooseOutputFormat (const juce::File& output, int requestedBits);

struct RenderResult
{
    juce::int64 frames = 0;
    juce::int64 declaredFrames = 0; // more than frames when the input is cut short
    double sampleRate = 0.0;
    int channels = 0;
    int latency = 0;
    double processingSeconds = 0.0;
    float peakIn = 0.0f;
    float peakOut = 0.0f;
    juce::int64 clippedSamples = 0; // beyond full scale in an integer output, which clips them
    int outputBits = 0;
    bool outputIsFloat = false;

    bool isTruncated() const { return frames < declaredFrames; }
    double audioSeconds() const { return sampleRate > 0.0 ? (double) frames / sampleRate : 0.0; }
};

struct RenderSettings
{
    int blockSize = 512;
    bool keepLatency = false;
    std::function<void (double)> progress;                // fraction done, called once per block when set
    juce::String outputName = "OUTPUT";                   // as a failure to write names it: "OUTPUT '<path>'"
    const juce::FileOutputStream* outputStream = nullptr; // the writer's, for the reason of a failure
};

// Prepares the processor for the input's channels and sample rate and the block size, then
// runs the audio the input holds through it into the writer, in blocks of exactly that size (the
// last one padded with silence). The output is as long as that audio: aligned with it by dropping
// the first latency frames and rendering as many past the end, or delayed with keepLatency.
// Throws Error.
RenderResult render (OrvanelDemoAudioProcessor& processor, const InputFile& input, juce::AudioFormatWriter& output,
                     const RenderSettings& settings);

// The render as one line of JSON; a peak of silence is null.
juce::String toJson (const RenderResult& result);

// A file written under a hidden temporary name beside its destination (the rename needs the same
// file system) and renamed over it only when complete; removed if never committed, also when a
// signal ends the program.
class PendingFile
{
public:
    // Throws Error naming the destination as `what` ("OUTPUT") when the temporary cannot be made.
    PendingFile (const juce::File& destinationFile, const juce::String& what);

    const juce::File& getFile() const { return temporary.getFile(); }
    void commit();

    juce::FileOutputStream* stream = nullptr; // the writer's, while it writes: its status says why it failed

private:
    juce::File destination;
    Temporary temporary;
};

// Writes OUTPUT's audio into a PendingFile, whose stream it sets. Throws Error.
std::unique_ptr<juce::AudioFormatWriter> createWriter (const OutputFormat& format, PendingFile& file,
                                                       const juce::File& destination, double sampleRate, int channels);
} // namespace delvox::render
