#pragma once

#include "core/PluginProcessor.h"

#include <functional>
#include <memory>

namespace delvox::render
{
struct OutputFormat
{
    std::unique_ptr<juce::AudioFormat> format;
    int bits = 0;
};

// The container named by the file's extension and the sample format in it; requestedBits 0
// takes the container's default (32-bit float for WAV, 24-bit for AIFF and FLAC, which have
// no float format). Throws Error.
OutputFormat chooseOutputFormat (const juce::File& output, int requestedBits);

// Opens a mono or stereo audio file. Throws Error.
std::unique_ptr<juce::AudioFormatReader> openInput (juce::AudioFormatManager& formats, const juce::File& input);

struct RenderResult
{
    juce::int64 frames = 0;
    double sampleRate = 0.0;
    int channels = 0;
    int latency = 0;
    double processingSeconds = 0.0;
    float peakIn = 0.0f;
    float peakOut = 0.0f;

    double audioSeconds() const { return sampleRate > 0.0 ? (double) frames / sampleRate : 0.0; }
};

struct RenderSettings
{
    int blockSize = 512;
    bool keepLatency = false;
    std::function<void (double)> progress; // fraction done, called once per block when set
};

// Prepares the processor for the input's channels and sample rate and the block size, then
// runs the whole input through it into the writer, in blocks of exactly that size (the last
// one padded with silence). The output is as long as the input: aligned with it by dropping
// the first latency frames and rendering as many past the end, or delayed with keepLatency.
// Throws Error.
RenderResult render (OrvanelDemoAudioProcessor& processor, juce::AudioFormatReader& input,
                     juce::AudioFormatWriter& output, const RenderSettings& settings);

// The render as one line of JSON; a peak of silence is null.
juce::String toJson (const RenderResult& result);

// A file written under a temporary name beside its destination and renamed over it only when
// complete; deleted if never committed.
class PendingFile
{
public:
    explicit PendingFile (const juce::File& destinationFile);

    const juce::File& getFile() const { return temporary.getFile(); }
    void commit();

private:
    juce::File destination;
    juce::TemporaryFile temporary;
};

// Writes OUTPUT's audio into a PendingFile. Throws Error.
std::unique_ptr<juce::AudioFormatWriter> createWriter (const OutputFormat& format, const PendingFile& file,
                                                       const juce::File& destination, double sampleRate, int channels);
} // namespace delvox::render
