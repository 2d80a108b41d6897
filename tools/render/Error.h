#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

namespace delvox::render
{
enum ExitCode
{
    success = 0,
    fileError = 1, // a file could not be read, used or written
    usageError = 2 // the command line asks for something invalid
};

// Everything the user has to fix ends the program through this, with a message that names the
// offending value.
class Error : public std::runtime_error
{
public:
    Error (ExitCode codeToUse, const juce::String& message)
        : std::runtime_error (message.toStdString()),
          code (codeToUse) {}

    const ExitCode code;
};

inline juce::String quoted (const juce::String& text) { return "'" + text + "'"; }
inline juce::String quoted (const juce::File& file) { return quoted (file.getFullPathName()); }
} // namespace delvox::render
