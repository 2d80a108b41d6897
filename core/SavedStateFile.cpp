/*
 * Reads a state file through a chain of checks in which the first failure sets the problem and
 * skips the rest, so a file is usable when the chain ends with no problem.
 */
#include "core/SavedStateFile.h"

#include "core/StateBlock.h"

SavedStateFile SavedStateFile::read (const juce::File& file, const juce::String& rootTag)
{
    SavedStateFile result;
    const auto name = "'" + file.getFullPathName() + "'";

    // The size is tested before loading, so an oversized file is not read into memory: 1048576
    // bytes pass, one more is refused.
    if (! file.existsAsFile())
        result.problem = "cannot read state file " + name + ": " + (file.isDirectory() ? "it is a folder" : "no such file");
    else if (file.getSize() > largestSize)
        result.problem = "state file " + name + " is damaged: at " + juce::String (file.getSize())
                       + " bytes it is far too large for a saved state";
    else if (! file.loadFileAsData (result.block))
        result.problem = "cannot read state file " + name;
    else if (const auto reading = StateBlock::read (result.block.getData(), result.block.getSize(), rootTag); reading.xml == nullptr)
        result.problem = "state file " + name + " is damaged: " + reading.problem;

    // A file that failed the last check has already filled the block.
    if (result.problem.isNotEmpty())
        result.block.reset();
    return result;
}
