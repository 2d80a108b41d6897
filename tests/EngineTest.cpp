/*
 * Renders test signals through the whole processor and checks latency, gain, filtering, mixing and
 * the rule that links output gain to drive, mostly by comparing one render with another so that
 * what both share cancels. Parameters set before prepare are in force from the first sample, while
 * those set afterwards glide, and the tests use that order to choose between settled and moving
 * gains. Where the sound alone does not tell enough, ProcessorTestAccess reads the settings the
 * engine took in its last block. The closing test drives the engine directly, without a processor
 * around it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/support/Render.h"
#include "tests/support/ProcessorTestAccess.h"

using namespace delvox::test;

namespace
{
constexpr double rate = 48000.0;

using Processor = OrvanelDemoAudioProcessor;
using Settings = ParameterSnapshot;

// The parameters' defaults.
const Settings defaults { 0.0f, 0.0f, 20000.0f, 20.0f, 100.0f, true };

// Settings list drive, output gain in dB, hi-cut and low-cut in Hz, mix in percent and the link.
// They are written before prepare, so the gains and the mix start at their targets; a test that
// wants a glide changes parameters on the returned processor.
std::unique_ptr<Processor> preparedWith (const Settings& s, int block = 512, int channels = 2, double sampleRate = rate)
{
    auto processor = std::make_unique<Processor>();
    setParameters (*processor, s);
    prepare (*processor, sampleRate, block, channels);
    return processor;
}

// Keeps the length: the front is filled with zeros and the last samples of the input are dropped.
// With 256 samples and a delay of 6, output 255 is input 249. The delay must lie between 0 and the
// input's length, or the iterators leave the buffer.
Signal delayed (const Signal& input, int samples)
{
    Signal result (input.size(), 0.0f);
    std::copy (input.begin(), input.end() - samples, result.begin() + samples);
    return result;
}
} // namespace

TEST (Engine, ReportsSixSamplesOfLatency)
{
    for (double sampleRate : { 44100.0, 48000.0, 96000.0 })
        for (int block : { 64, 2048 })
            for (int channels : { 1, 2 })
            {
                SCOPED_TRACE (juce::String (sampleRate) + " Hz, block " + juce::String (block) + ", channels " + juce::String (channels));
                OrvanelDemoAudioProcessor processor;
                prepare (processor, sampleRate, block, channels);
                EXPECT_EQ (processor.getLatencySamples(), 6);

                // A second preparation of the same processor must give 6 again, not a latency
                // added to the first one.
                processor.prepareToPlay (sampleRate, block);
                EXPECT_EQ (processor.getLatencySamples(), 6);
                EXPECT_EQ (ProcessorTestAccess::engine (processor).latency(), 6);
            }
}

// Drive at its maximum and cutoffs at 300 and 200 Hz make the wet path very unlike the input, so
// the slightest leak of it at mix 0 breaks the exact comparison. Blocks of one frame make the
// six-sample delay span several calls.
TEST (Engine, DryOnlyIsTheInputDelayedBySixSamples)
{
    for (int channels : { 1, 2 })
        for (int block : { 1, 64, 500 })
        {
            SCOPED_TRACE (juce::String (channels) + " channels, block " + juce::String (block));
            auto processor = preparedWith ({ 11.0f, -5.0f, 300.0f, 200.0f, 0.0f, true }, block, channels);
            const auto input = noise (0.9f, 6000, channels);
            EXPECT_EQ (render (*processor, input, block, channels), delayed (input, 6));
        }
}

TEST (Engine, SilenceInGivesSilenceOut)
{
    // The second row has 40 dB of drive and no link to turn the output down, so even a minute
    // offset ahead of the saturator would show. The result must be exactly zero; there is no
    // tolerance.
    const Settings rows[] = { defaults, { 11.0f, 0.0f, 20.0f, 20000.0f, 50.0f, false }, { 5.5f, -20.0f, 1000.0f, 1000.0f, 0.0f, true } };
    for (const auto& s : rows)
    {
        auto processor = preparedWith (s);
        const auto output = render (*processor, constant (0.0f, 9000), 512);
        EXPECT_EQ (peak (output), 0.0f);
    }
}

TEST (Engine, SmallSignalGainFollowsTheGainLaws)
{
    // A -100 dBFS tone stays in tanh's linear region even at +40 dB of drive, so each setting's gain is measured against the
    // same render at drive 0 with the link off: the filters' own response cancels.
    const auto input = sine (997.0, 1e-5f, rate, 24000);
    // Each measurement uses a new processor, so no filter state passes from one to the next. The
    // window starts at 4800, a tenth of a second in, to leave out the filters' response to the
    // tone's start.
    const auto measure = [&] (const Settings& s)
    {
        auto processor = preparedWith (s);
        return toneAmplitude (render (*processor, input, 512), 997.0, rate, 4800, 24000);
    };

    // Drive d gives d / 11 * 40 dB. With the link on, the output gain is -20 * (d / 11)^0.6 dB and
    // the set value is ignored: at 5.5 that is 20 - 13.195 = 6.805 dB. With the link off, the set
    // value is simply added, so 5.5 and -7 dB give 13 dB.
    const struct
    {
        Settings settings;
        double expectedDb;
    } rows[] = {
        { { 0.0f, 0.0f, 20000.0f, 20.0f, 100.0f, true }, 0.0 },
        { { 1.0f, 0.0f, 20000.0f, 20.0f, 100.0f, true }, -1.1082 },
        { { 5.5f, -7.0f, 20000.0f, 20.0f, 100.0f, true }, 6.8049 }, // the link overrides POST-GAIN
        { { 8.3f, 0.0f, 20000.0f, 20.0f, 100.0f, true }, 8.3 / 11.0 * 40.0 - 20.0 * std::pow (8.3 / 11.0, 0.6) },
        { { 11.0f, 0.0f, 20000.0f, 20.0f, 100.0f, true }, 20.0 },
        { { 5.5f, -7.0f, 20000.0f, 20.0f, 100.0f, false }, 20.0 - 7.0 },
        { { 11.0f, -20.0f, 20000.0f, 20.0f, 100.0f, false }, 40.0 - 20.0 },
        { { 0.0f, -13.2f, 20000.0f, 20.0f, 100.0f, false }, -13.2 },
        { { 2.2f, -3.3f, 5000.0f, 100.0f, 100.0f, false }, 8.0 - 3.3 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.settings.drive) + " / " + juce::String (row.settings.postGainDb) + (row.settings.link ? " linked" : ""));
        // The copy keeps the cutoffs and the mix, since they have to match for the filters to
        // cancel. The link must go off too, or it would replace the 0 dB output gain.
        auto reference = row.settings;
        reference.drive = 0.0f;
        reference.postGainDb = 0.0f;
        reference.link = false;
        EXPECT_NEAR (toDb (measure (row.settings) / measure (reference)), row.expectedDb, 0.01);
    }
}

TEST (Engine, ConstantSettlesAtItsTanhAtDriveZero)
{
    // The filters after the saturator are linear, so the response to a constant c, divided by the
    // response to a tiny constant, gives the saturator's settled level once its latency has passed
    // (read early, while the low-cut's step response is still far from its zero crossing).
    const auto stepResponse = [] (float level)
    {
        auto processor = preparedWith ({ 0.0f, 0.0f, 20000.0f, 20.0f, 100.0f, false });
        return render (*processor, constant (level, 600), 512);
    };

    // At this level tanh returns its argument to within float precision, so the reference holds
    // the filters' step response times tiny. Multiplying the ratio by tiny then leaves the
    // saturator's level, for example 0.964 for an input of 2.
    const float tiny = 1e-4f;
    const auto reference = stepResponse (tiny);
    for (float c : { 0.25f, 0.8f, 2.0f })
    {
        SCOPED_TRACE (c);
        const auto output = stepResponse (c);
        // Sample 300 is 6.25 ms in, an eighth of a period at the 20 Hz low-cut. Much later the
        // reference would pass through zero and the division would blow up.
        for (size_t i = 100; i <= 300; i += 50)
            EXPECT_NEAR (output[i] / reference[i] * tiny, std::tanh (c), 1e-3f) << i;
    }
}

// Holds only if each stage is odd: an offset, an asymmetric curve or a rounding that favours one
// sign would break the exact equality. Noise up to 1.5 with drive 7.3 goes deep into the curve,
// and mix 60 brings in the dry path as well.
TEST (Engine, NegatingTheInputNegatesTheOutput)
{
    const auto input = noise (1.5f, 4000);
    Signal negated (input);
    for (auto& x : negated)
        x = -x;

    const Settings s { 7.3f, -4.0f, 3000.0f, 150.0f, 60.0f, false };
    // Two processors with equal settings, because a second render on the same one would start from
    // the history of the first.
    auto a = preparedWith (s);
    auto b = preparedWith (s);
    const auto up = render (*a, input, 256);
    const auto down = render (*b, negated, 256);
    for (size_t i = 0; i < up.size(); ++i)
        ASSERT_EQ (down[i], -up[i]) << i;
}

TEST (Engine, MixBlendsLinearlyAndFullWetHasNoDry)
{
    const auto input = noise (0.7f, 8000);
    const auto renderAt = [&] (float mix, float hiCut, float lowCut)
    {
        auto processor = preparedWith ({ 6.0f, 0.0f, hiCut, lowCut, mix, true });
        return render (*processor, input, 512);
    };

    // Filters that close the wet path: full wet leaves (almost) nothing of the input.
    const auto closedWet = renderAt (100.0f, 20.0f, 20000.0f);
    EXPECT_LT (peak (closedWet, 2000), 1e-3f);

    // The four renders share input, drive and cutoffs and start from new processors, so their wet
    // paths agree sample for sample and only the mix differs. The dry render carries the same
    // six-sample delay as the dry part of the blends, which lets them be compared index by index.
    const auto wet = renderAt (100.0f, 20000.0f, 20.0f);
    const auto dry = renderAt (0.0f, 20000.0f, 20.0f);
    const auto half = renderAt (50.0f, 20000.0f, 20.0f);
    const auto quarter = renderAt (25.0f, 20000.0f, 20.0f);
    for (size_t i = 0; i < input.size(); ++i)
    {
        ASSERT_NEAR (half[i], 0.5f * wet[i] + 0.5f * dry[i], 1e-6f) << i;
        ASSERT_NEAR (quarter[i], 0.25f * wet[i] + 0.75f * dry[i], 1e-6f) << i;
    }
}

TEST (Engine, CutoffsApplyInTheNextBlock)
{
    OrvanelDemoAudioProcessor processor;
    setParameter (processor, ParameterIds::link, 0.0f);
    prepare (processor, rate, 64, 2);
    juce::AudioBuffer<float> block (2, 64);
    juce::MidiBuffer midi;
    block.clear();
    // Runs one block at the old cutoffs first, so that the change meets an engine already at work
    // rather than one fresh from prepare.
    processor.processBlock (block, midi);

    setParameter (processor, ParameterIds::hiCut, 2000.0f);
    setParameter (processor, ParameterIds::lowCut, 500.0f);
    // A single frame is enough if the parameters are read before the audio is processed; settings
    // taken up only after some number of frames would fail here.
    juce::AudioBuffer<float> one (2, 1);
    one.clear();
    processor.processBlock (one, midi);

    EXPECT_EQ (ProcessorTestAccess::engine (processor).settings().hiCutHz, 2000.0f);
    EXPECT_EQ (ProcessorTestAccess::engine (processor).settings().lowCutHz, 500.0f);
}

TEST (Engine, GainChangesGlideLinearlyOverATenthOfASecond)
{
    // A small tone (tanh stays linear) rendered with a gain that moves at the first block, against
    // the same tone rendered at the new gain from the start: over whole periods the ratio of their
    // amplitudes is the ramp's gain over the new gain, seen at the window's centre less the delay
    // between the gain stage and the output (the saturator's latency for the drive, none for the
    // output gain). The filters act alike on both, so they cancel.
    const Settings start { 0.0f, 0.0f, 20000.0f, 20.0f, 100.0f, false };
    const struct
    {
        const char* name;
        Settings target;
        // Linear gains, not decibels, because the ramp is linear in gain: drive 11 is 40 dB, a
        // factor of 100, and -20 dB is a factor of 0.1.
        float from, to;
        int delay;
    } rows[] = {
        { "drive", { 11.0f, 0.0f, 20000.0f, 20.0f, 100.0f, false }, 1.0f, 100.0f, 6 },
        { "output", { 0.0f, -20.0f, 20000.0f, 20.0f, 100.0f, false }, 1.0f, 0.1f, 0 },
    };

    for (double sampleRate : { 44100.0, 48000.0 })
    {
        const int rampLength = (int) (sampleRate * delvox::Engine::gainRampSeconds);
        // The tone has exactly 16 samples per period at either rate, so a window of 96 holds six
        // whole periods and its amplitude does not depend on where it starts. The input runs 2400
        // samples past the ramp to check that the gain then stays put.
        constexpr int period = 16, window = 6 * period;
        const auto input = sine (sampleRate / period, 1.0e-4f, sampleRate, rampLength + 2400);

        for (const auto& row : rows)
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, " + row.name);
            auto ramped = preparedWith (start, 64, 1, sampleRate);
            // Set after prepare, so the first block starts the glide; the settled processor below
            // gets the same values before prepare and has none.
            setParameters (*ramped, row.target);
            const auto output = render (*ramped, input, 64, 1);

            auto settled = preparedWith (row.target, 64, 1, sampleRate);
            const auto reference = render (*settled, input, 64, 1);

            // Sample k after the change is multiplied by from + (k + 1) * step, up to `to`.
            const auto step = (row.to - row.from) / (float) rampLength;
            // One percent of the ramp's travel, in units of the final gain like the measured
            // ratio: 0.0099 for the drive and 0.09 for the output, whose ratio falls from about 10
            // to 1.
            const auto tolerance = 0.01f * std::abs (row.to - row.from) / row.to;
            for (int first = 480; first + window <= (int) input.size(); first += window)
            {
                // The first window covers samples 480 to 575, with its centre at 527.5. For the
                // drive at 48 kHz, less 6 gives 521.5, a gain of 1 + 522.5 * 99 / 4800 = 11.78 and
                // an expected ratio of 0.118.
                const auto centre = (float) first + (float) (window - 1) / 2.0f - (float) row.delay;
                // Past the end of the ramp the straight line would run on, so the gain is held at
                // the target: with a minimum when it rises, with a maximum when it falls.
                const auto gain = row.to > row.from ? juce::jmin (row.to, row.from + (centre + 1.0f) * step)
                                                    : juce::jmax (row.to, row.from + (centre + 1.0f) * step);
                const auto measured = toneAmplitude (output, sampleRate / period, sampleRate, first, first + window)
                                    / toneAmplitude (reference, sampleRate / period, sampleRate, first, first + window);
                ASSERT_NEAR (measured, gain / row.to, tolerance) << "window at " << first;
            }
        }
    }
}

TEST (Engine, MixChangesGlideOverFiftyMilliseconds)
{
    // With the wet path closed by the filters the output is the delayed dry signal times the dry
    // factor, which moves from 0 to 1 when the mix goes from 100 to 0.
    auto processor = preparedWith ({ 0.0f, 0.0f, 20.0f, 20000.0f, 100.0f, false }, 480);
    // A second of constant input lets the closed filters settle and fills the dry delay with 0.5,
    // so the glide below starts from steady values instead of the delay's initial zeros.
    const auto settle = render (*processor, constant (0.5f, 48000), 480);
    EXPECT_LT (std::abs (settle.back()), 1e-5f);

    setParameter (*processor, ParameterIds::mix, 0.0f);
    const auto output = render (*processor, constant (0.5f, 4800), 480);
    const int rampLength = 2400;
    // The factor moves before it is used: sample 0 already has 1 / 2400, sample 1199 has one half
    // and sample 2399 has 1. The glide spans five blocks of 480 and must show no step where they
    // meet.
    for (int i = 0; i < rampLength; ++i)
        ASSERT_NEAR (output[(size_t) i] / 0.5f, (float) (i + 1) / (float) rampLength, 1e-4f) << i;
    EXPECT_FLOAT_EQ (output[(size_t) rampLength + 100], 0.5f);
}

TEST (Engine, FirstBlockAfterPrepareRunsAtFullValues)
{
    auto processor = preparedWith ({ 11.0f, -12.0f, 20000.0f, 20.0f, 0.0f, false }, 256);
    const auto& engine = ProcessorTestAccess::engine (*processor);
    // Read before any block has run, so it is prepare itself that has to put the ramps at their
    // targets.
    EXPECT_FALSE (engine.isGliding());
    EXPECT_FLOAT_EQ (engine.settings().inputDb, 40.0f);
    EXPECT_FLOAT_EQ (engine.settings().outputDb, -12.0f);

    // The mixer starts at mix 0 too: the very first block is already the delayed dry signal.
    const auto input = noise (0.5f, 256);
    EXPECT_EQ (render (*processor, input, 256), delayed (input, 6));
}

TEST (Engine, FiltersLiftTheirCutoffByTheResonance)
{
    // Through the whole chain at drive 0 with a tone small enough for tanh to pass it unchanged;
    // the other filter, at its far end, changes the level at these cutoffs by less than 0.2 %.
    const struct
    {
        const char* id;
        float cutoff;
    } rows[] = {
        { ParameterIds::hiCut, 1000.0f },
        { ParameterIds::hiCut, 12000.0f },
        { ParameterIds::lowCut, 1000.0f },
        { ParameterIds::lowCut, 80.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.id) + " " + juce::String (row.cutoff));
        // The link is off so that the output gain stays at its own setting, and the cutoff is
        // written before prepare so that the filter starts with it.
        OrvanelDemoAudioProcessor processor;
        setParameter (processor, ParameterIds::link, 0.0f);
        setParameter (processor, row.id, row.cutoff);
        prepare (processor, rate, 512, 1);

        constexpr float amplitude = 1.0e-3f;
        const auto output = render (processor, sine (row.cutoff, amplitude, rate, 96000), 512, 1);
        // The gain of a resonant second-order filter at its cutoff equals its resonance. Measuring
        // begins after one second, when the start has died away, and covers 48000 samples, which
        // hold whole periods of each of these tones.
        EXPECT_NEAR (toneAmplitude (output, row.cutoff, rate, 48000, 96000) / amplitude, delvox::Engine::filterResonance, 0.005);
    }
}

TEST (Engine, ResetLeavesNoHistory)
{
    auto processor = preparedWith ({ 8.0f, -3.0f, 4000.0f, 100.0f, 70.0f, true });
    // Rendered straight after prepare, as the pattern a reset has to restore. The noise that
    // follows fills the delays and filters, and its output is not needed; exact equality then
    // shows whether any trace of it survives the reset.
    const auto fresh = render (*processor, impulse (3000), 512);
    render (*processor, noise (1.0f, 5000), 512);
    processor->reset();
    EXPECT_EQ (render (*processor, impulse (3000), 512), fresh);
}

TEST (Engine, ParameterSetByTheHostTakesEffectInTheNextBlockWithoutAMessageLoop)
{
    auto processor = preparedWith (defaults, 64);
    juce::AudioBuffer<float> block (2, 64);
    juce::MidiBuffer midi;
    block.clear();
    processor->processBlock (block, midi);
    // Cleared by hand so that the check after the parameter change means something: if the flag is
    // still false, the block can only have learnt the new drive by reading the parameter itself.
    processor->needsUpdate = false;

    setParameter (*processor, ParameterIds::preGain, 11.0f);
    EXPECT_FALSE (processor->needsUpdate.load()); // nothing has flushed the tree
    processor->processBlock (block, midi);
    EXPECT_EQ (ProcessorTestAccess::applied (*processor).drive, 11.0f);
    // At full drive the link's law gives exactly -20 dB, so this shows that the output gain was
    // worked out from the new drive in the same block.
    EXPECT_EQ (ProcessorTestAccess::engine (*processor).settings().outputDb, -20.0f);

    setParameter (*processor, ParameterIds::link, 0.0f);
    setParameter (*processor, ParameterIds::postGain, -4.0f);
    processor->processBlock (block, midi);
    EXPECT_FALSE (ProcessorTestAccess::applied (*processor).link);
    EXPECT_EQ (ProcessorTestAccess::engine (*processor).settings().outputDb, -4.0f);
}

TEST (Engine, PostGainHoldsOnlyForTheUsersWordOnIt)
{
    auto processor = preparedWith ({ 11.0f, -3.0f, 20000.0f, 20.0f, 100.0f, true }, 64);
    juce::AudioBuffer<float> block (2, 64);
    juce::MidiBuffer midi;
    block.clear();
    // Runs a block after the change, because the engine works out its output gain there, and then
    // reads what it took.
    auto postGainAfter = [&] (const std::function<void()>& change)
    {
        change();
        processor->processBlock (block, midi);
        return ProcessorTestAccess::engine (*processor).settings().outputDb;
    };
    const auto law = [] (float drive)
    { return linkedPostGainDb (drive); };
    const auto userSays = [&] (float drive, float postGain)
    { processor->linkRule.userWroteOutput (drive, postGain, -20.0f, true); };

    // The steps build on each other and cannot be reordered. The user's word names a pair of drive
    // and output gain and holds while both parameters match it. Another output value suspends it,
    // and the named value brings it back; moving the drive, switching the link off or loading a
    // state spends it for good. Without it the law applies: drive 4 gives -20 * (4 / 11)^0.6,
    // about -10.9 dB.
    const struct
    {
        const char* name;
        std::function<void()> change;
        float postGain;
    } steps[] = {
        { "no word", [] {}, law (11.0f) },
        { "an editor opens", [&]
          { processor->editorOpen = true; },
          law (11.0f) },
        { "the user's word names drive 11 and -3 dB", [&]
          { userSays (11.0f, -3.0f); },
          -3.0f },
        { "another parameter moves", [&]
          { setParameter (*processor, ParameterIds::mix, 50.0f); },
          -3.0f },
        { "the editor closes", [&]
          { processor->editorOpen = false; },
          -3.0f },
        { "the host writes another output", [&]
          { setParameter (*processor, ParameterIds::postGain, -5.0f); },
          law (11.0f) },
        { "and the user's value again", [&]
          { setParameter (*processor, ParameterIds::postGain, -3.0f); },
          -3.0f },
        { "the host moves the drive", [&]
          { setParameter (*processor, ParameterIds::preGain, 4.0f); },
          law (4.0f) },
        { "and back to 11: the word is spent", [&]
          { setParameter (*processor, ParameterIds::preGain, 11.0f); },
          law (11.0f) },
        { "a new word", [&]
          { userSays (11.0f, -3.0f); },
          -3.0f },
        { "the link goes off", [&]
          { setParameter (*processor, ParameterIds::link, 0.0f); },
          -3.0f },
        { "and on again: spent", [&]
          { setParameter (*processor, ParameterIds::link, 1.0f); },
          law (11.0f) },
        { "a word that is the law on the grid", [&]
          {
              // The law at drive 11 is -20 dB, so the word and the law agree here. The parameter
              // is moved first so that it matches the pair the word names.
              setParameter (*processor, ParameterIds::postGain, -20.0f);
              userSays (11.0f, -20.0f); },
          law (11.0f) },
        { "a word, then a state is loaded", [&]
          {
              setParameter (*processor, ParameterIds::postGain, -3.0f);
              userSays (11.0f, -3.0f);
              // The state is saved and loaded straight back, so the parameters keep their values.
              // What changes the output from -3 dB to the law is the load itself.
              juce::MemoryBlock state;
              processor->getStateInformation (state);
              processor->setStateInformation (state.getData(), (int) state.getSize()); },
          law (11.0f) },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        EXPECT_EQ (postGainAfter (step.change), step.postGain);
    }
}

TEST (Engine, RefusesWhatItCannotRunAndStaysSilentButReportsItsLatency)
{
    const struct
    {
        double rate;
        int block, channels;
    } rows[] = { { 48000.0, 64, 0 }, { 48000.0, 64, 3 }, { 0.0, 64, 2 }, { 48000.0, 0, 2 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.rate) + " Hz, block " + juce::String (row.block) + ", channels " + juce::String (row.channels));
        // A new engine for each row, so a refusal is not judged on what an earlier row left
        // behind.
        delvox::Engine engine;
        EXPECT_FALSE (engine.prepare (row.rate, row.block, row.channels));
        EXPECT_FALSE (engine.isPrepared());
        EXPECT_EQ (engine.latency(), 6);
    }

    // Prepared for stereo, then refused mono: silence out, never the input.
    delvox::Engine engine;
    // The refused call must also undo the preparation that succeeded, or process would go on with
    // settings the caller believes were replaced.
    ASSERT_TRUE (engine.prepare (48000.0, 64, 2));
    EXPECT_FALSE (engine.prepare (48000.0, 64, 5));
    auto samples = noise (0.5f, 64);
    // Both channels point to the same buffer, which does no harm when each is expected to be
    // silent. It holds noise beforehand, so zeros afterwards show that process writes silence
    // instead of leaving the buffer as it was.
    float* channels[] = { samples.data(), samples.data() };
    engine.process (channels, 64, false);
    EXPECT_EQ (peak (samples), 0.0f);
}
