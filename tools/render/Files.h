#pragma once

#include "tools/render/Renderer.h"

#include <optional>

namespace delvox::render
{
// A file as the system knows it, whatever path reaches it: device and inode.
struct FileIdentity
{
    juce::uint64 device = 0, node = 0;

    bool operator== (const FileIdentity& other) const { return device == other.device && node == other.node; }
    bool operator<(const FileIdentity& other) const
    {
        return device != other.device ? device < other.device : node < other.node;
    }
};

// Every link on the way resolved; nothing for a path that reaches no file.
std::optional<FileIdentity> identify (const juce::File& file);

// The same file, by whatever path: a symbolic link (to it or to a folder on the way), a hard link,
// a bind mount.
bool sameFile (const juce::File& a, const juce::File& b);

// Throws Error (fileError) when the file is a folder or anything else but a regular file, or
// exists and force is off; `what` names it in the message.
void refuseToReplace (const juce::File& file, bool force, const juce::String& what);

// Closes the writer, completes a float WAV header (see Files.cpp), then opens what was written
// and checks it is whole: the writers do not all report a failed close. Throws Error.
void finishOutput (std::unique_ptr<juce::AudioFormatWriter> writer, PendingFile& file, const juce::File& destination,
                   const RenderResult& result);
} // namespace delvox::render
