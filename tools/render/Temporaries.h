#pragma once

#include <juce_core/juce_core.h>

namespace delvox::render
{
// From here on, SIGINT, SIGTERM, SIGHUP and SIGPIPE first remove every Temporary that exists, then
// end the program by the same signal, so that the exit status still tells it. A signal that was
// ignored when the program started (nohup, a background job's SIGINT) stays ignored.
void removeTemporariesOnSignals();

// Where a temporary that need not sit beside anything goes: $TMPDIR, else /tmp.
juce::File temporaryFolder();

// A file made under a name of its own (never one that exists), removed when this goes out of scope
// and when one of the signals above ends the program, unless it was renamed and released first.
class Temporary
{
public:
    // Made in folder as prefix + a random part + suffix; onlyOwner makes it readable by its owner
    // alone. When it cannot be made, throws Error (fileError): failure (such as "cannot write OUTPUT
    // '<path>'"), then why.
    Temporary (const juce::File& folder, const juce::String& prefix, const juce::String& suffix, bool onlyOwner,
               const juce::String& failure);
    ~Temporary();

    Temporary (const Temporary&) = delete;
    Temporary& operator= (const Temporary&) = delete;

    const juce::File& getFile() const { return file; }

    // The file has been renamed: there is nothing left to remove.
    void release();

private:
    juce::File file;
    int slot = -1;
};
} // namespace delvox::render
