#pragma once

#include "tools/render/Temporaries.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace delvox::render
{
// Whether a path names a stream rather than a file one can seek in: a pipe, a FIFO, a terminal or
// anything else under /dev (/dev/stdin, /dev/stdout). A missing path is no stream.
bool isStream (const juce::File& file);

// A stream INPUT copied into a temporary file in $TMPDIR (else /tmp), readable by its owner only, so that it is read as a file is: in blocks, in
// constant memory. A streaming writer cannot go back to fill in its header's lengths (sox and
// ffmpeg leave a WAV's sizes at 0 or their largest value, flac a FLAC's length at 0), so the copy's
// lengths are set to the audio it holds; a WAV whose data was cut short is then no longer told
// apart from a whole one.
class SpooledInput
{
public:
    // source: the stream's path, or an empty File for standard input. Throws Error.
    explicit SpooledInput (const juce::File& source);

    const juce::File& getFile() const { return copy.getFile(); }

private:
    Temporary copy;
};

// Copies a rendered file to standard output (an empty target) or to a stream by name, in blocks.
// Throws Error.
void sendToStream (const juce::File& rendered, const juce::File& target);
} // namespace delvox::render
