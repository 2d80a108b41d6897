#include "tools/render/Files.h"

#include "tools/render/Error.h"

namespace delvox::render
{
bool sameFile (const juce::File& a, const juce::File& b)
{
    return a == b || a.getLinkedTarget() == b.getLinkedTarget();
}

void refuseToReplace (const juce::File& file, bool force, const juce::String& what)
{
    if (file.isDirectory())
        throw Error (fileError, what + " " + quoted (file) + " is a folder");

    if (file.exists() && ! force)
        throw Error (fileError, what + " " + quoted (file) + " exists; use --force to replace it");
}

void checkWritten (juce::AudioFormatManager& formats, const PendingFile& file, const juce::File& destination,
                   const RenderResult& result)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file.getFile()));
    if (reader == nullptr || reader->lengthInSamples != result.frames || (int) reader->numChannels != result.channels)
        throw Error (fileError, "cannot write OUTPUT " + quoted (destination) + ": the file written is incomplete");
}
} // namespace delvox::render
