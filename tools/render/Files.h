#pragma once

#include "tools/render/Renderer.h"

namespace delvox::render
{
// The same file, also through a symbolic link.
bool sameFile (const juce::File& a, const juce::File& b);

// Throws Error (fileError) when the file is a folder, or exists and force is off; `what` names it
// in the message.
void refuseToReplace (const juce::File& file, bool force, const juce::String& what);

// Closes the writer, completes a float WAV header (see Files.cpp), then opens what was written
// and checks it is whole: the writers do not all report a failed close. Throws Error.
void finishOutput (std::unique_ptr<juce::AudioFormatWriter> writer, const PendingFile& file, const juce::File& destination,
                   const RenderResult& result);
} // namespace delvox::render
