/*
 * Measures how much memory the audio processor asks for while it loads a state or processes a
 * block. A test hands the call under test to allocationsDuring or bytesAllocatedDuring, which
 * clears a counter, raises the counting flag, runs the call and lowers the flag again;
 * noteAllocation adds to the counters only while the flag is up. Processors, buffers and parameter
 * changes are set up outside that window, so an expected zero speaks for the processing call
 * alone. The counters and the flag are shared by the whole program, so two measurements must not
 * nest or overlap.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <cerrno>
#include <vector>

#include "tests/support/Render.h"
#include "tests/support/HostileStates.h"
#include "tests/support/ProcessorTestAccess.h"

#include "tests/support/AllocationHook.h"

// The count and the bytes asked for are only read around the calls under test.
namespace
{
std::atomic<long> allocations { 0 };
std::atomic<size_t> allocatedBytes { 0 };
std::atomic<bool> counting { false };
} // namespace

// Touches nothing but atomics, so it can run from within an allocation without causing another.
// Relaxed order is enough because the counters guard no other data. Requests from any thread count
// while the flag is up.
void noteAllocation (size_t bytes) noexcept
{
    if (counting.load (std::memory_order_relaxed))
    {
        allocations.fetch_add (1, std::memory_order_relaxed);
        allocatedBytes.fetch_add (bytes, std::memory_order_relaxed);
    }
}

using namespace delvox::test;

namespace
{
// The std::function is built by the caller before the flag goes up, so storage it may need for its
// captures is not counted.
long allocationsDuring (const std::function<void()>& work)
{
    allocations = 0;
    counting = true;
    work();
    counting = false;
    return allocations.load();
}

// Every byte asked for, freed or not: a bound on the most the work ever held.
size_t bytesAllocatedDuring (const std::function<void()>& work)
{
    // The window raises the allocations counter too, which does no harm because allocationsDuring
    // clears it before each use.
    allocatedBytes = 0;
    counting = true;
    work();
    counting = false;
    return allocatedBytes.load();
}
} // namespace

// A state block loads in a small, fixed amount of memory, whatever it holds: at most 64 KiB of text
// reach the parser, and nothing in it can make the value tree allocate what it names.
TEST (StateMemory, AnyBlockLoadsInLittleMemory)
{
    for (const auto& row : state::hostileStates())
    {
        SCOPED_TRACE (row.name);
        OrvanelDemoAudioProcessor processor;
        const auto bytes = bytesAllocatedDuring ([&]
                                                 { processor.setStateInformation (row.data.data(), (int) row.data.size()); });
        // The limit is 1 MiB, sixteen times the 64 KiB of text. Since freed bytes stay in the sum,
        // repeated small requests count against it as well.
        EXPECT_LT (bytes, size_t { 1 } << 20);
        // The load must also end at the row's expected mix, so low memory use alone does not pass.
        EXPECT_EQ (getParameter (processor, ParameterIds::mix), row.expected[4]);
    }
}

// Shows that the zeros expected below mean something: a counter that saw nothing would pass them
// all. JUCE's buffer takes its memory with malloc and the vector with operator new, so both routes
// have to be seen, while an array on the stack must count as nothing.
TEST (Realtime, CounterSeesAllocations)
{
    EXPECT_GT (allocationsDuring ([]
                                  { juce::AudioBuffer<float> buffer (2, 4096); }),
               0);
    EXPECT_GT (allocationsDuring ([]
                                  { std::vector<float> v (100); }),
               0);
    EXPECT_EQ (allocationsDuring ([]
                                  { float local[16] {}; (void) local; }),
               0);
}

TEST (Realtime, ProcessBlockDoesNotAllocate)
{
    constexpr int maximumBlock = 1024;
    // Lengths jump up and down and repeat, so storage resized to fit the current block would show
    // up as an allocation.
    const int blockSequence[] = { 1, 17, maximumBlock, 3, 17, maximumBlock, 1, maximumBlock };

    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        auto processor = makePrepared (48000.0, maximumBlock, channels);
        juce::AudioBuffer<float> buffer (channels, maximumBlock);
        juce::MidiBuffer midi;
        auto* parameter = processor->apvts.getParameter (ParameterIds::preGain);
        auto* mix = processor->apvts.getParameter (ParameterIds::mix);
        auto* link = processor->apvts.getParameter (ParameterIds::link);

        // The round number gives the parameters different periods, so their combinations vary from
        // block to block. In round 3, for example, preGain is 0.75, mix 0, link 1, the update flag
        // is lowered and postGain is set to -3.
        int round = 0;
        for (int block : blockSequence)
        {
            SCOPED_TRACE (block);
            // Parameters move between blocks, as a host's automation does.
            parameter->setValueNotifyingHost ((float) (round % 5) / 4.0f);
            mix->setValueNotifyingHost ((float) (round % 3) / 2.0f);
            link->setValueNotifyingHost ((float) (round % 2));
            processor->needsUpdate = (round % 2) == 0;
            // Now and then the user's word on the output names the drive.
            if (round % 3 == 0)
                processor->linkRule.userWroteOutput (getParameter (*processor, ParameterIds::preGain), -3.0f, 0.0f, true);
            setParameter (*processor, ParameterIds::postGain, (round % 4) >= 2 ? -3.0f : -1.0f);
            ++round;

            for (int channel = 0; channel < channels; ++channel)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (channel, i, 0.5f * std::sin (0.01f * (float) i));

            // A view of the first samples of the large buffer, so the processor sees the short
            // length without the buffer being resized.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, 0, block);
            EXPECT_EQ (allocationsDuring ([&]
                                          { processor->processBlock (view, midi); }),
                       0);
        }

        // After a reset the next full block must still find its memory in place; had the reset
        // released it, getting it back would be counted here.
        processor->reset();
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, 0, maximumBlock);
        EXPECT_EQ (allocationsDuring ([&]
                                      { processor->processBlock (view, midi); }),
                   0);
    }
}

TEST (Realtime, HostEdgeCasesDoNotAllocate)
{
    // 1500 is five times 256 plus 220, so the long block is not a whole number of prepared blocks.
    constexpr int prepared = 256, largest = 1500;

    // Each row is one host call: bypassed or not, its length (up to six times the prepared one)
    // and the sample its block starts with.
    const struct
    {
        const char* name;
        bool bypassed;
        int length;
        float firstSample;
    } calls[] = {
        { "bypassed", true, prepared, 0.5f },
        { "bypassed, short", true, 31, 0.5f },
        { "back from bypass", false, prepared, 0.5f },
        { "longer than prepared", false, largest, 0.5f },
        { "longer than prepared, bypassed", true, prepared + 1, 0.5f },
        { "NaN", false, prepared, std::numeric_limits<float>::quiet_NaN() },
        { "infinity, bypassed", true, prepared, std::numeric_limits<float>::infinity() },
        { "huge, longer than prepared", false, largest, 1e30f },
        { "denormal", false, prepared, 1e-40f },
    };

    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        // One processor takes all rows in order, so each call meets what the earlier ones left
        // behind: the return from bypass follows two bypassed blocks, and the denormal follows
        // NaN, infinity and the huge value.
        auto processor = makePrepared (48000.0, prepared, channels);
        juce::AudioBuffer<float> buffer (channels, largest);
        juce::MidiBuffer midi;

        for (const auto& call : calls)
        {
            SCOPED_TRACE (call.name);
            for (int channel = 0; channel < channels; ++channel)
                for (int i = 0; i < call.length; ++i)
                    buffer.setSample (channel, i, i == 0 ? call.firstSample : 0.5f * std::sin (0.01f * (float) i));

            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, 0, call.length);
            EXPECT_EQ (allocationsDuring ([&]
                                          {
                                              if (call.bypassed)
                                                  processor->processBlockBypassed (view, midi);
                                              else
                                                  processor->processBlock (view, midi); }),
                       0);
        }
    }
}

TEST (Realtime, SkippedSilenceDoesNotAllocate)
{
    constexpr int prepared = 512;

    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        auto processor = makePrepared (48000.0, prepared, channels);
        juce::AudioBuffer<float> buffer (channels, prepared);
        juce::MidiBuffer midi;

        // Returns the allocations of one block. The whole buffer is cleared first because
        // processing happens in place, and the last output would otherwise be the next input; with
        // amplitude 0 the block is exact silence.
        const auto processBlock = [&] (int length, float amplitude)
        {
            buffer.clear();
            if (amplitude != 0.0f)
                for (int channel = 0; channel < channels; ++channel)
                    for (int i = 0; i < length; ++i)
                        buffer.setSample (channel, i, amplitude * std::sin (0.01f * (float) i));

            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, 0, length);
            return allocationsDuring ([&]
                                      { processor->processBlock (view, midi); });
        };

        // Sound first, so that the engine has something to let fade. Silence then runs until it
        // reports rest, with 1000 blocks as the limit so that an engine that never rests fails the
        // assertion instead of looping forever.
        processBlock (prepared, 0.5f);
        for (int b = 0; b < 1000 && ! ProcessorTestAccess::engine (*processor).isAtRest(); ++b)
            processBlock (prepared, 0.0f);
        ASSERT_TRUE (ProcessorTestAccess::engine (*processor).isAtRest());

        // The order matters: the first two blocks arrive at rest, the third brings sound back, and
        // the fourth is silent while the sound before it may still be fading.
        EXPECT_EQ (processBlock (prepared, 0.0f), 0) << "skipped";
        EXPECT_EQ (processBlock (100, 0.0f), 0) << "skipped, shorter";
        EXPECT_EQ (processBlock (prepared, 0.5f), 0) << "sound again";
        EXPECT_EQ (processBlock (prepared, 0.0f), 0) << "silence after sound";
    }
}
