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
#include "tools/render/Streams.h"
#include "tools/render/Temporaries.h"
#include "tools/render/Warnings.h"

#include "core/SavedStateFile.h"

#include <cstdio>
#include <optional>

namespace
{
using namespace delvox::render;

// The flag for standard output is tested first, so options.output is not looked at when the audio
// goes there.
bool outputIsStream (const Options& options) { return options.outputIsStdout || isStream (options.output); }

bool inputIsStream (const Options& options) { return options.inputIsStdin || isStream (options.input); }

// A missing INPUT is what the user has to fix first, before anything about the OUTPUT.
void checkInputExists (const Options& options)
{
    if (! options.hasAudio() || inputIsStream (options))
        return;
    if (options.input.isDirectory())
        throw Error (fileError, "cannot read INPUT " + quoted (options.input) + ": it is a folder");
    if (! options.input.exists())
        throw Error (fileError, "cannot read INPUT " + quoted (options.input) + ": no such file");
}

// Runs before the input is opened, so that a clash of names costs no rendering time. Each conflict
// is thrown as an Error that main() turns into the exit code.
void checkFileNames (const Options& options)
{
    // Two names can lead to one file, so sameFile() decides rather than a comparison of strings.
    // With a stream on either side the test is skipped.
    if (options.hasAudio() && ! inputIsStream (options) && ! outputIsStream (options) && sameFile (options.input, options.output))
        throw Error (usageError, "OUTPUT " + quoted (options.output) + " is INPUT; the input is never overwritten");

    if (options.hasStateToSave())
    {
        // Unlike the test above, this one makes no exception for streams. Without audio there is
        // no INPUT or OUTPUT to clash with, and a run may only save a state.
        if (options.hasAudio() && (sameFile (options.stateToSave, options.input) || sameFile (options.stateToSave, options.output)))
            throw Error (usageError, "--save-state " + quoted (options.stateToSave) + " is INPUT or OUTPUT");

        refuseToReplace (options.stateToSave, options.force, "--save-state file");
    }

    if (options.hasAudio() && ! outputIsStream (options))
        refuseToReplace (options.output, options.force, "OUTPUT");
}

// Where the output is rendered before it goes to a stream, in the container the stream gets:
// --format for standard output, else the stream's extension, else WAV. Only the PendingFile
// beside this name is made (in $TMPDIR, else /tmp), never committed.
juce::File renderedStreamOutput (const Options& options)
{
    const auto extension = isWritable (options.output) ? options.output.getFileExtension() : juce::String (".wav");
    return temporaryFolder().getChildFile ("delvox-render-output" + extension);
}

// The state is saved last, by its own temporary beside it: one the signals remove.
void saveState (OrvanelDemoAudioProcessor& processor, const juce::File& target)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    const auto failure = "cannot write --save-state file " + quoted (target);
    Temporary temporary (target.getParentDirectory(), "." + target.getFileName() + ".partial-", {}, false, failure);
    if (const auto why = SavedStateFile::write (target, state, temporary.getFile()); why.isNotEmpty())
        throw Error (fileError, "--save-state: " + why);
    temporary.release();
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

    checkInputExists (options);
    checkFileNames (options);

    const bool toStream = options.hasAudio() && outputIsStream (options);
    const auto outputFile = toStream ? renderedStreamOutput (options) : options.output;

    std::optional<OutputFormat> outputFormat;
    if (options.hasAudio())
        outputFormat = chooseOutputFormat (outputFile, options.bits);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // A stream is read whole into a temporary file first, then rendered as a file.
    std::optional<SpooledInput> spooled;
    std::optional<InputFile> input;
    if (options.hasAudio() && inputIsStream (options))
    {
        spooled.emplace (options.inputIsStdin ? juce::File() : options.input);
        input = openInput (formats, spooled->getFile(), options.inputIsStdin ? juce::String ("standard input") : juce::String());
    }
    else if (options.hasAudio())
    {
        input = openInput (formats, options.input);
    }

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
        pendingOutput.emplace (outputFile, "OUTPUT");
        auto writer = createWriter (*outputFormat, *pendingOutput, outputFile, input->reader->sampleRate,
                                    (int) input->reader->numChannels);

        ProgressBar bar;
        RenderSettings settings;
        settings.blockSize = options.blockSize;
        settings.keepLatency = options.raw;
        settings.outputName = toStream ? juce::String ("OUTPUT") : "OUTPUT " + quoted (outputFile);
        settings.outputStream = pendingOutput->stream;
        if (! options.quiet && stderrIsTerminal())
            settings.progress = [&bar] (double fraction)
            { bar.show (fraction); };

        const auto warnings = settingsWarnings (processor, options);
        result = render (processor, *input, *writer, settings);
        bar.finish();
        finishOutput (std::move (writer), *pendingOutput, outputFile, *result);

        printWarnings (warnings);
        printWarnings (fileWarnings (*result, options.input, options.output));
    }

    if (pendingOutput && toStream)
        sendToStream (pendingOutput->getFile(), options.outputIsStdout ? juce::File() : options.output);
    else if (pendingOutput)
        pendingOutput->commit();
    if (options.hasStateToSave())
        saveState (processor, options.stateToSave);

    // Standard output carries the audio then.
    if (options.report && result)
        std::fprintf (options.outputIsStdout ? stderr : stdout, "%s\n", toJson (*result).toRawUTF8());

    return success;
}
} // namespace

int main (int argc, char* argv[])
{
    // The processor's parameter state runs a timer, which needs the message manager.
    juce::ScopedJuceInitialiser_GUI juce;

    removeTemporariesOnSignals();

    try
    {
        juce::StringArray arguments;
        for (int i = 1; i < argc; ++i)
            arguments.add (fromCommandLine (argv[i], i));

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
