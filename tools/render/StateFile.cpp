#include "tools/render/StateFile.h"

#include "tools/render/Error.h"

#include "core/SavedStateFile.h"

namespace delvox::render
{
juce::MemoryBlock loadStateFile (const juce::File& file, const juce::String& rootTag)
{
    auto state = SavedStateFile::read (file, rootTag);
    if (state.problem.isNotEmpty())
        throw Error (fileError, state.problem);

    return std::move (state.block);
}
} // namespace delvox::render
