#include "tools/render/StateFile.h"

#include "tools/render/Error.h"

#include "core/StateBlock.h"

namespace delvox::render
{
namespace
{
constexpr juce::int64 largestStateFile = 1 << 20;
} // namespace

juce::MemoryBlock loadStateFile (const juce::File& file, const juce::String& rootTag)
{
    if (! file.existsAsFile())
        throw Error (fileError, "cannot read state file " + quoted (file) + ": no such file");

    if (file.getSize() > largestStateFile)
        throw Error (fileError, "state file " + quoted (file) + " is damaged: at "
                                    + juce::String (file.getSize()) + " bytes it is far too large for a saved state");

    juce::MemoryBlock block;
    if (! file.loadFileAsData (block))
        throw Error (fileError, "cannot read state file " + quoted (file));

    if (const auto reading = StateBlock::read (block.getData(), block.getSize(), rootTag); reading.xml == nullptr)
        throw Error (fileError, "state file " + quoted (file) + " is damaged: " + reading.problem);

    return block;
}
} // namespace delvox::render
