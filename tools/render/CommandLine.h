#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace delvox::render
{
struct ParameterSetting
{
    juce::String id;
    juce::String value;
};

struct Options
{
    juce::File input, output;
    juce::Array<juce::File> inputs; // with -o: every INPUT, rendered into outputFolder
    juce::File outputFolder;
    juce::String format; // with -o: the outputs' extension without the dot; empty keeps each INPUT's
    int jobs = 0;        // with -o: files rendered at once; 0 for the number of cores
    juce::File stateToLoad, stateToSave;
    std::optional<juce::String> preset;       // a factory preset's name, as given
    std::vector<ParameterSetting> parameters; // in the order given; a later one wins
    size_t presetSettings = 0;                // how many of them, at the start, are --preset's own
    int blockSize = 512;
    int bits = 0; // 0 for the output container's default
    bool raw = false;
    bool force = false;
    bool listParameters = false;
    bool listPresets = false;
    bool report = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
    bool inputIsStdin = false;   // INPUT given as '-'
    bool outputIsStdout = false; // OUTPUT given as '-'

    bool hasAudio() const { return input != juce::File(); }
    bool isBatch() const { return outputFolder != juce::File(); }
    bool hasStateToLoad() const { return stateToLoad != juce::File(); }
    bool hasStateToSave() const { return stateToSave != juce::File(); }
};

inline constexpr int maximumBlockSize = 65536;
inline constexpr int maximumJobs = 256;

// Reads the arguments that follow the program name; relative paths are taken from
// workingDirectory. Throws Error (usageError) for anything it cannot use.
Options parseCommandLine (const juce::StringArray& arguments, const juce::File& workingDirectory);

// An argument as the system gave it, which must be UTF-8: a file name in another encoding cannot
// be opened again under the name JUCE would make of it. Throws Error (usageError) that shows the
// bytes and what is wrong with them. position: the argument's place, for the message.
juce::String fromCommandLine (const char* argument, int position);

juce::String usage();
juce::String versionLine();
} // namespace delvox::render
