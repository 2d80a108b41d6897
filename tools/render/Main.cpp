// delvox-render: the Delvox processor run on audio files. See usage() in CommandLine.cpp.
#include <juce_gui_basics/juce_gui_basics.h>

#include "tools/render/Batch.h"
#include "tools/render/CommandLine.h"
#include "tools/render/Error.h"
#include "tools/render/Files.h"
#include "tools/render/Parameters.h"
#include "tools/render/Presets.h"
#include "tools/render/Progress.h"
#include "tools/render/Renderer.h"
#include "tools/render/StateFile.h"
#include "tools/render/Warnings.h"

#include <cstdio>
#include <optional>

namespace
{
using namespace delvox::render;

void checkFileNames (const Options& options)
{
    if (options.hasAudio() && sameFile (options.input, options.output))
        throw Error (usageError, "OUTPUT " + quoted (options.output) + " is INPUT; the input is never overwritten");

    if (options.hasStateToSave())
    {
        if (options.hasAudio() && (sameFile (options.stateToSave, options.input) || sameFile (options.stateToSave, options.output)))
            throw Error (usageError, "--save-state " + quoted (options.stateToSave) + " is INPUT or OUTPUT");

        refuseToReplace (options.stateToSave, options.force, "--save-state file");
    }

    if (options.hasAudio())
        refuseToReplace (options.output, options.force, "OUTPUT");
}

int run (const juce::StringArray& arguments)
{
    const auto options = parseCommandLine (arguments, juce::File::getCurrentWorkingDirectory());

    if (options.help || options.version)
    {
        std::printf ("%s", options.help ? usage().toRawUTF8() : (versionLine() + "\n").toRawUTF8());
        return success;
    }

    if (options.listPresets)
    {
        std::printf ("%s", describePresets().toRawUTF8());
        return success;
    }

    OrvanelDemoAudioProcessor processor;

    if (options.listParameters)
    {
        std::printf ("%s", describeParameters().toRawUTF8());
        return success;
    }

    // Everything the command line says is checked before any file is touched.
    for (const auto& setting : options.parameters)
        applyParameterSetting (processor, setting);

    if (options.isBatch())
        return renderBatch (options);

    checkFileNames (options);

    std::optional<OutputFormat> outputFormat;
    if (options.hasAudio())
        outputFormat = chooseOutputFormat (options.output, options.bits);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::optional<InputFile> input;
    if (options.hasAudio())
        input = openInput (formats, options.input);

    // A state file first, then --param on top of it, all before prepareToPlay.
    if (options.hasStateToLoad())
    {
        const auto block = loadStateFile (options.stateToLoad, processor.apvts.state.getType().toString());
        applySettings (processor, options, &block);
    }

    std::optional<PendingFile> pendingOutput;
    std::optional<RenderResult> result;

    if (options.hasAudio())
    {
        pendingOutput.emplace (options.output);
        auto writer = createWriter (*outputFormat, *pendingOutput, options.output, input->reader->sampleRate,
                                    (int) input->reader->numChannels);

        ProgressBar bar;
        RenderSettings settings;
        settings.blockSize = options.blockSize;
        settings.keepLatency = options.raw;
        if (! options.quiet && stderrIsTerminal())
            settings.progress = [&bar] (double fraction)
            { bar.show (fraction); };

        const auto warnings = settingsWarnings (processor, options);
        result = render (processor, *input, *writer, settings);
        bar.finish();
        finishOutput (std::move (writer), *pendingOutput, options.output, *result);

        printWarnings (warnings);
        printWarnings (fileWarnings (*result, options.input, options.output));
    }

    std::optional<PendingFile> pendingState;
    if (options.hasStateToSave())
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        pendingState.emplace (options.stateToSave);

        if (! pendingState->getFile().replaceWithData (state.getData(), state.getSize()))
            throw Error (fileError, "cannot write --save-state file " + quoted (options.stateToSave));
    }

    if (pendingOutput)
        pendingOutput->commit();
    if (pendingState)
        pendingState->commit();

    if (options.report && result)
        std::printf ("%s\n", toJson (*result).toRawUTF8());

    return success;
}
} // namespace

int main (int argc, char* argv[])
{
    // The processor's parameter state runs a timer, which needs the message manager.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        return run (arguments);
    }
    catch (const Error& error)
    {
        std::fprintf (stderr, "delvox-render: %s\n", error.what());
        return error.code;
    }
    catch (const std::exception& error)
    {
        std::fprintf (stderr, "delvox-render: %s\n", error.what());
        return fileError;
    }
}
