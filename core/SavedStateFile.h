#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <optional>

// A state file as the application's "Save current state..." writes it, read and checked with the
// processor's own block reader before anything is loaded: the processor ignores a block it cannot
// use silently, so the application and delvox-render tell the user why instead, in the
// same words.
struct SavedStateFile
{
    juce::MemoryBlock block; // the file's bytes when they hold a usable state
    juce::String problem;    // why not, as one line naming the file; empty when usable

    // The largest file taken for a state: a saved state is a few hundred bytes.
    static constexpr juce::int64 largestSize = 1 << 20;

    // rootTag: the root element the processor takes. Only a regular file is opened (a device, a
    // FIFO or a folder is refused at once), and no more than largestSize + 1 bytes are read of it,
    // whatever size the system reports.
    static SavedStateFile read (const juce::File& file, const juce::String& rootTag);

    // Replaces target with the bytes in one step: they are written to a temporary file beside it
    // (the rename needs the same file system), flushed to the disk, then renamed over it, so a
    // failure at any point leaves the old file as it was. Only a regular file is replaced (a link
    // named as target is replaced by the file, its target left alone). Returns why it failed as one
    // line naming target, or an empty string when done.
    // temporary: the file to write first, made by the caller beside target; empty to make one here.
    static juce::String write (const juce::File& target, const juce::MemoryBlock& bytes, const juce::File& temporary = {});

    // What the path names when that is no regular file ("a folder", "a device", "a FIFO", "a socket"),
    // following links; empty for a regular file or nothing at all.
    static juce::String describeIfNotRegular (const juce::File& file);
};

// The path as the standard library takes it (UTF-16 on Windows, the bytes elsewhere).
inline std::filesystem::path toFilesystemPath (const juce::File& file)
{
#if JUCE_WINDOWS
    return std::filesystem::path (file.getFullPathName().toWideCharPointer());
#else
    return std::filesystem::path (file.getFullPathName().toStdString());
#endif
}
