#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace delvox::render
{
// An audio file opened for rendering, with the amount of audio it really holds. JUCE's readers
// fill whatever lies past the end of the data with silence, so a file cut short would otherwise
// render as the length its header declares, padded with silence it never had.
struct InputFile
{
    juce::File file;
    juce::String name; // as messages name it: "INPUT '<path>'", "standard input"
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::FileInputStream* stream = nullptr; // owned by reader; its status tells of read errors
    juce::int64 frames = 0;                  // the audio there is: what is rendered
    juce::int64 declaredFrames = 0;          // what the header says

    bool isTruncated() const { return frames < declaredFrames; }

    // Reads frames [start, start + length) into buffer; throws Error when the file cannot be read.
    void read (juce::AudioBuffer<float>& buffer, juce::int64 start, int length) const;
};

// Opens a mono or stereo audio file and finds how much audio it holds: for WAV and AIFF how
// much of the declared data is in the file, for FLAC how much decodes. Throws Error when it
// cannot be read, holds no audio at all although its header declares some, or is damaged
// before its end.
// name: how messages name it, "INPUT '<path>'" when empty.
InputFile openInput (juce::AudioFormatManager& formats, const juce::File& input, const juce::String& name = {});

// The frames a FLAC file decodes to, whatever its header says.
juce::int64 countFlacFrames (const juce::File& file, unsigned int channels);

// "5.000 s (240000 frames)"
juce::String describeLength (juce::int64 frames, double sampleRate);
} // namespace delvox::render
