/*
 * Renders a list of audio files into one folder on several threads and reports on each as it is
 * done. Inputs are first paired with outputs and checked for clashes, then the settings are tried
 * once on a throwaway processor, and only then is the folder made and the threads started. Workers
 * draw item numbers from a shared atomic counter, store each outcome under a mutex and queue its
 * number; the starting thread takes the queue, prints and draws the progress bar. A file that
 * fails becomes an outcome with an error message, and the others carry on.
 */
#include "tools/render/Batch.h"

#include "tools/render/Error.h"
#include "tools/render/Files.h"
#include "tools/render/Parameters.h"
#include "tools/render/Progress.h"
#include "tools/render/StateFile.h"
#include "tools/render/Warnings.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace delvox::render
{
namespace
{
// A path as the file system compares it, through a link to the file itself.
juce::String pathKey (const juce::File& file)
{
    const auto path = file.getLinkedTarget().getFullPathName();
    // Where the file system ignores case, "Out/A.wav" and "out/a.wav" must give one key, or a
    // clash between them would be missed.
    return juce::File::areFileNamesCaseSensitive() ? path : path.toLowerCase();
}

// What a worker hands to the reporting thread. An empty result marks a failure, and error then
// holds the message.
struct Outcome
{
    std::optional<RenderResult> result;
    juce::StringArray warnings;
    juce::String error;
};

class BatchRenderer
{
public:
    BatchRenderer (const Options& optionsToUse, std::vector<BatchItem> itemsToRender)
        : options (optionsToUse),
          items (std::move (itemsToRender)),
          outcomes (items.size())
    {
        // This processor renders nothing: it takes the settings once, so that an exception from
        // them leaves before the folder is made or a thread starts.
        OrvanelDemoAudioProcessor processor;
        if (options.hasStateToLoad())
            state = loadStateFile (options.stateToLoad, processor.apvts.state.getType().toString());

        applySettings (processor, options, state ? &*state : nullptr);
        warnings = settingsWarnings (processor, options);
    }

    int run()
    {
        printWarnings (warnings);

        if (! options.quiet && stderrIsTerminal())
        {
            bar.emplace();
            // Has to come before the threads start, since they read frameCounts without the lock.
            totalFrames = countFrames();
        }

        // With no job count given, one per CPU. There are never more threads than files: 8 jobs
        // for 3 files start 3.
        const auto jobs = (size_t) juce::jmax (1, options.jobs > 0 ? options.jobs : juce::SystemStats::getNumCpus());
        std::vector<std::thread> workers;
        for (size_t i = 0; i < juce::jmin (jobs, items.size()); ++i)
            workers.emplace_back ([this]
                                  { work(); });

        size_t failures = 0;
        // Ends once every index has come through finished; work() queues each index once, whether
        // its file was rendered or failed.
        for (size_t reported = 0; reported < items.size();)
        {
            std::vector<size_t> done;
            {
                std::unique_lock<std::mutex> lock (mutex);
                // The timeout lets the bar move during a long file; done is then empty and nothing
                // is reported in that round.
                changed.wait_for (lock, std::chrono::milliseconds (100), [this]
                                  { return ! finished.empty(); });
                // Taking the whole list at once keeps the printing outside the lock, so workers
                // need not wait for it.
                done.swap (finished);
            }

            // Files are reported in the order they finish. An outcome can be read without the
            // lock, as its worker stored it before queueing the index and does not touch it again.
            for (const auto index : done)
                failures += tell (items[index], outcomes[index]) ? 0u : 1u;

            reported += done.size();

            // Each worker draws one number past the end before it stops, so 3 files on 2 threads
            // leave nextItem at 5; the limit keeps the text at "file 3 of 3".
            if (bar && totalFrames > 0)
                bar->show ((double) framesDone.load() / (double) totalFrames,
                           "file " + juce::String (juce::jmin (nextItem.load(), items.size())) + " of " + juce::String (items.size()));
        }

        for (auto& worker : workers)
            worker.join();

        if (bar)
            bar->finish();

        if (! options.quiet)
            std::fprintf (stderr, "delvox-render: %d of %d file%s rendered%s\n", (int) (items.size() - failures), (int) items.size(),
                          items.size() == 1 ? "" : "s", failures > 0 ? (", " + juce::String (failures) + " failed").toRawUTF8() : "");

        return failures > 0 ? fileError : success;
    }

private:
    void work()
    {
        // The atomic increment gives each index to one worker only.
        for (auto index = nextItem++; index < items.size(); index = nextItem++)
        {
            Outcome outcome;
            juce::int64 counted = 0;

            try
            {
                outcome.result = renderItem (items[index], [this, &counted] (juce::int64 frames)
                                             {
                                                 // The callback gets the file's running total, so
                                                 // only the growth is added: totals of 1000 and then
                                                 // 2500 add 1000 and 1500.
                                                 framesDone += frames - counted;
                                                 counted = frames; });
                outcome.warnings = fileWarnings (*outcome.result, items[index].input, items[index].output);
            }
            catch (const std::exception& error)
            {
                outcome.error = error.what();
            }

            // Brings the file's share up to its full count even if it failed: stopped at 2500 of
            // 10000 frames, it adds the other 7500, so the bar can still reach its end. Without a
            // bar frameCounts is empty.
            if (index < frameCounts.size())
                framesDone += frameCounts[index] - counted;

            {
                const std::lock_guard<std::mutex> lock (mutex);
                outcomes[index] = std::move (outcome);
                finished.push_back (index);
            }
            changed.notify_one();
        }
    }

    RenderResult renderItem (const BatchItem& item, const std::function<void (juce::int64)>& framesRendered) const
    {
        // A processor for each file, so that no sound or state carries over from one to the next
        // and threads share none.
        OrvanelDemoAudioProcessor processor;
        applySettings (processor, options, state ? &*state : nullptr);

        refuseToReplace (item.output, options.force, "output");
        const auto format = chooseOutputFormat (item.output, options.bits);

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const auto input = openInput (formats, item.input);

        PendingFile pending (item.output, "output");

        auto writer = createWriter (format, pending, item.output, input.reader->sampleRate, (int) input.reader->numChannels);

        RenderSettings settings;
        settings.blockSize = options.blockSize;
        settings.keepLatency = options.raw;
        settings.progress = [&] (double fraction)
        { framesRendered ((juce::int64) (fraction * (double) input.declaredFrames)); };
        settings.outputName = "output " + quoted (item.output);
        settings.outputStream = pending.stream;

        const auto result = render (processor, input, *writer, settings);
        finishOutput (std::move (writer), pending, item.output, result);
        // Reached only if nothing above has thrown, and after finishOutput has taken over the
        // writer.
        pending.commit();
        return result;
    }

    // Frames in each input, for the bar; 0 for one that cannot be read.
    juce::int64 countFrames()
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        juce::int64 total = 0;

        for (const auto& item : items)
        {
            std::unique_ptr<juce::AudioFormatReader> reader (item.input.existsAsFile() ? formats.createReaderFor (item.input)
                                                                                       : nullptr);
            // An unreadable input still gets an entry, as frameCounts is indexed like items.
            frameCounts.push_back (reader != nullptr ? juce::jmax ((juce::int64) 0, reader->lengthInSamples) : 0);
            total += frameCounts.back();
        }

        return total;
    }

    // Prints what became of a file; returns false for a failure.
    bool tell (const BatchItem& item, const Outcome& outcome)
    {
        if (bar)
            bar->clear();

        // The object is left open here; the error or the result's own fields complete and close
        // it.
        const auto names = "{\"input\":" + juce::JSON::toString (item.input.getFullPathName())
                         + ",\"output\":" + juce::JSON::toString (item.output.getFullPathName());

        printWarnings (outcome.warnings);

        if (! outcome.result)
        {
            std::fprintf (stderr, "delvox-render: %s\n", outcome.error.toRawUTF8());
            if (options.report)
                std::printf ("%s,\"error\":%s}\n", names.toRawUTF8(), juce::JSON::toString (outcome.error).toRawUTF8());
        }
        else if (options.report)
        {
            // Dropping the first character, the opening brace, joins the result's fields to the
            // names in one object.
            std::printf ("%s,%s\n", names.toRawUTF8(), toJson (*outcome.result).substring (1).toRawUTF8());
        }

        std::fflush (stdout);
        std::fflush (stderr);
        return outcome.result.has_value();
    }

    const Options& options;
    // Declared before outcomes, whose size is taken from it during construction.
    const std::vector<BatchItem> items;
    std::optional<juce::MemoryBlock> state;
    juce::StringArray warnings; // about the settings, for every file alike

    std::vector<Outcome> outcomes;
    // Guarded by mutex, as are the workers' writes to outcomes.
    std::vector<size_t> finished;
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<size_t> nextItem { 0 };

    std::optional<ProgressBar> bar;
    std::vector<juce::int64> frameCounts;
    juce::int64 totalFrames = 0;
    std::atomic<juce::int64> framesDone { 0 };
};
} // namespace

// Pairs each input with its output and throws on the first conflict, before anything is written.
std::vector<BatchItem> planBatch (const Options& options)
{
    std::vector<BatchItem> items;
    std::map<juce::String, juce::File> inputsByPath;
    std::map<FileIdentity, juce::File> inputsById;

    for (const auto& input : options.inputs)
    {
        if (options.format.isEmpty() && ! isWritable (input))
            throw Error (usageError, "INPUT " + quoted (input)
                                         + (isOggVorbis (input) ? juce::String (" is Ogg Vorbis, which can be read but not written")
                                                                : " has the extension " + quoted (input.getFileExtension())
                                                                      + ", which names no format that can be written")
                                         + "; choose the outputs' format with --format wav, aif, aiff or flac");

        // With the format flac, "a.wav" becomes "a.flac"; with none given, the input's own
        // extension stays.
        const auto extension = options.format.isNotEmpty() ? "." + options.format : input.getFileExtension();
        items.push_back ({ input, options.outputFolder.getChildFile (input.getFileNameWithoutExtension() + extension) });
        chooseOutputFormat (items.back().output, options.bits);

        inputsByPath.emplace (pathKey (input), input);
        if (const auto id = identify (input))
            inputsById.emplace (*id, input);
    }

    // A second pass, because an output may coincide with an input that comes later in the list.
    std::map<juce::String, juce::File> outputs;
    for (const auto& item : items)
    {
        const auto key = pathKey (item.output);
        auto replaced = inputsByPath.find (key);
        // The identity finds an input that the path misses, such as the same file under another
        // hard link.
        if (const auto id = identify (item.output); replaced == inputsByPath.end() && id)
            if (const auto byId = inputsById.find (*id); byId != inputsById.end())
                replaced = inputsByPath.find (pathKey (byId->second));

        if (replaced != inputsByPath.end())
            throw Error (usageError, "output " + quoted (item.output) + " of " + quoted (item.input) + " is INPUT "
                                         + quoted (replaced->second) + "; an input is never overwritten");

        // For example, "a/x.wav" and "b/x.wav" both lead to "x.wav" in the folder; emplace then
        // leaves the first entry in place, and the message names both inputs.
        if (const auto [existing, added] = outputs.emplace (key, item.input); ! added)
            throw Error (usageError, "INPUTs " + quoted (existing->second) + " and " + quoted (item.input)
                                         + " would both be rendered to " + quoted (item.output));
    }

    return items;
}

int renderBatch (const Options& options)
{
    auto items = planBatch (options);

    const auto& folder = options.outputFolder;
    if (folder.existsAsFile())
        throw Error (fileError, "-o " + quoted (folder) + " is a file, not a folder");

    BatchRenderer renderer (options, std::move (items));

    if (const auto made = folder.createDirectory(); made.failed())
        throw Error (fileError, "cannot make the folder " + quoted (folder) + ": " + made.getErrorMessage());

    return renderer.run();
}
} // namespace delvox::render
