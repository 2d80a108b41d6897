// delvox-render run as a program on files made here: mix 0 passes the input through, the link law
// as a host without an editor gets it, state files against --param, the factory presets against
// their state files, the output formats, the report line, and every refusal leaving the folder as
// it was.
#include <gtest/gtest.h>

#include "core/FactoryPresets.h"
#include "tests/support/Render.h"
#include "tests/support/StateBlocks.h"

#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <ftw.h>
#include <pty.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The rate stamped into each file writeAudio makes and used by renderHere. The times in the
// expected messages follow from it: 10000 frames are 10000 / 48000 = 0.208 s.
constexpr double sampleRate = 48000.0;
// The delay in frames that the tests expect of the processor: --raw output starts this much late,
// renderHere drops as many frames, and the report must give the same number. A change of the
// processor's latency has to be repeated here.
constexpr int latency = 6;

// What one run gave. exitCode stays -1 for a run that could not start or was ended by the watcher,
// so it matches none of the statuses 0, 1 and 2 that the tests expect.
struct ToolResult
{
    int exitCode = -1;
    juce::String output;
};

// The tool runs as a user runs it: when the suite runs as root, as the unprivileged user of
// tests/support/as-user.sh, in a folder handed to that user before every run (the test makes its
// files as root), so that a path only root may write fails here as it fails for users.
juce::File userFolder;

// Gives each entry of userFolder to the owner of the folder itself, which the fixture's SetUp set
// by running as-user.sh with --own. It does nothing when the suite is not root, when no fixture
// folder is set, when stat fails or when root owns the folder.
void handOverUserFolder()
{
    // The struct keyword is needed: the function stat has the same name and hides the type.
    struct stat owner
    {};
    // The order of the tests matters: owner is filled by stat, so st_uid may only be read after
    // stat has succeeded.
    if (geteuid() != 0 || userFolder == juce::File() || stat (userFolder.getFullPathName().toRawUTF8(), &owner) != 0
        || owner.st_uid == 0)
        return;

    // nftw takes a plain function pointer, so the lambda below cannot capture anything and finds
    // the owner in these statics. They are assigned in separate statements, on every call, because
    // an initialiser would run once and keep the owner of the first test's folder.
    static uid_t uid;
    static gid_t gid;
    uid = owner.st_uid;
    gid = owner.st_gid;
    // FTW_PHYS reports symbolic links instead of following them out of the folder, and FTW_MOUNT
    // stays on the folder's own file system, so a disk mounted inside it by a test keeps its
    // owners. 16 is the number of directories nftw may hold open at once.
    nftw (
        userFolder.getFullPathName().toRawUTF8(),
        [] (const char* path, const struct stat*, int, struct FTW*)
        {
            // lchown changes a link itself and not the file it points to. Returning 0 lets the
            // walk go on; any other value would end it.
            lchown (path, uid, gid);
            return 0;
        },
        16, FTW_PHYS | FTW_MOUNT);
}

// The start of each command line: the wrapper script first, the tool second. runToolApart depends
// on this order, because it skips the first word and hands the script to the shell separately.
juce::StringArray toolCommand()
{
    // Done on each call, not once per test, because the test may have made new files as root since
    // the last run.
    handOverUserFolder();
    return { DELVOX_AS_USER, DELVOX_RENDER_PATH };
}

// Hangs are failures, not waits: a run is ended after timeoutMs.
ToolResult runTool (const juce::StringArray& arguments, bool standardOutputOnly = false, int timeoutMs = 120000)
{
    auto command = toolCommand();
    command.addArray (arguments);

    juce::ChildProcess process;
    // Callers that parse standard output, such as the JSON reports, ask for it alone; otherwise
    // warnings on standard error would be mixed into the text.
    const auto streams = standardOutputOnly ? juce::ChildProcess::wantStdOut
                                            : juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr;
    if (! process.start (command, streams))
        return { -1, "could not start " DELVOX_RENDER_PATH };

    // A watcher ends a run that hangs, so that the test fails instead of waiting for ever.
    std::mutex lock;
    // The watcher sleeps on this until either the run is over or the time is up; lock guards done
    // and killed, which both threads use.
    std::condition_variable finished;
    bool done = false, killed = false;
    std::thread watcher ([&]
                         {
        std::unique_lock<std::mutex> guard (lock);
        // wait_for with a predicate returns false only when the time has passed and done is still
        // false. Spurious wake-ups are ignored, and a run that ended before the watcher got here
        // is noticed at once.
        if (! finished.wait_for (guard, std::chrono::milliseconds (timeoutMs), [&] { return done; }))
        {
            // Set before the kill and under the lock. The main thread reads it only after join, so
            // it sees the final value.
            killed = true;
            process.kill();
        } });

    // Blocks until the output stream ends, which the watcher's kill also brings about. It has to
    // come before waiting for the process: a child with a full pipe would wait for a reader and
    // never finish.
    const auto output = process.readAllProcessOutput();
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Set under the lock so that the change cannot fall between the watcher's look at done and
        // its going to sleep; the notification would then be lost and the watcher would wait out
        // the whole timeout.
        done = true;
    }
    finished.notify_one();
    // The watcher uses lock, finished and process by reference, so it must have ended before any
    // of them goes out of scope.
    watcher.join();
    if (killed)
        return { -1, output + "\n(still running after " + juce::String (timeoutMs) + " ms: ended)" };

    // -1 waits without a limit. The output has ended by now, but the exit code is only final once
    // the process itself is gone.
    process.waitForProcessToFinish (-1);
    return { (int) process.getExitCode(), output };
}

// Like ToolResult with the two streams apart. runOnTerminal cannot separate them and puts all that
// the terminal showed into err, leaving out empty.
struct Streams
{
    int exitCode = -1;
    juce::String out, err;
};

// Standard output and standard error apart: the shell sends the error stream to errorFile.
Streams runToolApart (const juce::StringArray& arguments, const juce::File& errorFile)
{
    // In the script $0 is the wrapper and $1 the error file; shift drops the latter, so "$@" is
    // the tool's path and its arguments. exec replaces the shell, which makes the exit status that
    // of the command. The paths travel as arguments and not inside the script text, so spaces or
    // quotes in them need no escaping.
    juce::StringArray command { "/bin/sh", "-c", "e=$1; shift; exec \"$0\" \"$@\" 2> \"$e\"", DELVOX_AS_USER,
                                errorFile.getFullPathName() };
    const auto tool = toolCommand();
    // Skips the wrapper, which is already in the command as $0.
    command.addArray (tool.begin() + 1, tool.end());
    command.addArray (arguments);

    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return { -1, {}, "could not start /bin/sh" };

    Streams streams;
    streams.out = process.readAllProcessOutput();
    process.waitForProcessToFinish (-1);
    streams.exitCode = (int) process.getExitCode();
    // Read only after the process has finished, when the file holds the whole of the error stream.
    streams.err = errorFile.loadFileAsString();
    return streams;
}

// Runs the tool on a terminal, as the user who sees its progress bar does: what the terminal
// receives (standard output and error together).
Streams runOnTerminal (const juce::StringArray& arguments)
{
    // argv below points into these strings. All words must be in place before the first pointer is
    // taken, because a later push_back could move the strings and leave the pointers dangling.
    std::vector<std::string> words;
    for (const auto& word : toolCommand())
        words.push_back (word.toStdString());
    for (const auto& argument : arguments)
        words.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back (nullptr);

    int terminal = -1;
    // The child gets a new terminal as its standard input, output and error, and forkpty returns 0
    // there; the parent gets the other end in terminal. The arguments are built before the fork,
    // so the child has nothing to do but execv.
    const auto child = forkpty (&terminal, nullptr, nullptr, nullptr);
    if (child == 0)
    {
        execv (argv[0], argv.data());
        // Reached only when execv failed. _exit leaves without running the exit handlers or
        // flushing the buffers copied from the test program; 127 is the status shells give for a
        // command that cannot be run.
        _exit (127);
    }
    if (child < 0)
        return { -1, {}, "forkpty failed" };

    std::string shown;
    char buffer[4096];
    // The terminal is drained before waitpid: a child that fills the terminal's buffer would block
    // on its next write and never exit.
    for (ssize_t got; (got = read (terminal, buffer, sizeof (buffer))) > 0;) // EIO once the child is gone
        shown.append (buffer, (size_t) got);
    close (terminal);

    int status = 0;
    waitpid (child, &status, 0);
    // A child ended by a signal has no exit status and is given as -1.
    return { WIFEXITED (status) ? WEXITSTATUS (status) : -1, {}, juce::String (shown) };
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int countOf (const juce::String& text, const juce::String& part)
{
    int count = 0;
    for (auto at = text.indexOf (part); at >= 0; at = text.indexOf (at + 1, part))
        ++count;
    return count;
}

// The first file of this name in the folders of PATH, in their order, or an empty File when there
// is none, which callers compare with juce::File(). Empty entries of PATH are passed over.
juce::File findOnPath (const char* program)
{
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", ""))
        if (const auto candidate = juce::File (folder).getChildFile (program); folder.isNotEmpty() && candidate.existsAsFile())
            return candidate;
    return {};
}

// Noise of the given length in each channel. The channel number goes into the call to noise, so
// the channels are not all requested with the same arguments.
juce::AudioBuffer<float> noiseBuffer (int channels, int frames, float amplitude)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int channel = 0; channel < channels; ++channel)
    {
        const auto signal = delvox::test::noise (amplitude, frames, channel + 1);
        buffer.copyFrom (channel, 0, signal.data(), frames);
    }
    return buffer;
}

// In the container the extension names: WAV unless .aiff, .flac or .ogg.
void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& audio, int bits = 32)
{
    // juce::FileOutputStream opens an existing file at its end, so without this a second write to
    // the same name would append to the old audio.
    file.deleteFile();
    const auto extension = file.getFileExtension();
    std::unique_ptr<juce::AudioFormat> format;
    if (extension == ".aiff")
        format = std::make_unique<juce::AiffAudioFormat>();
    else if (extension == ".flac")
        format = std::make_unique<juce::FlacAudioFormat>();
    else if (extension == ".ogg")
        format = std::make_unique<juce::OggVorbisAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    // The writer owns the stream once it is created, and its destructor completes the header, so
    // the file is whole when this function returns. For WAV, 32 bits means float samples in JUCE,
    // which keep the buffer's values exactly.
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (new juce::FileOutputStream (file), sampleRate,
                                                                              (unsigned int) audio.getNumChannels(), bits, {}, 0));
    // In a helper an ASSERT returns from the helper only; the calling test goes on, with the
    // failure recorded.
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

// A file as JUCE reads it: the samples as float whatever the file stores, with the stored format
// beside them so that tests can check it.
struct Audio
{
    juce::AudioBuffer<float> samples;
    unsigned int bitsPerSample = 0;
    bool isFloat = false;
};

// Reads a whole file. One that cannot be read is recorded as a failure and comes back as an empty
// buffer, so callers go on with 0 channels and 0 samples.
Audio readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return {};
    }

    Audio audio { juce::AudioBuffer<float> ((int) reader->numChannels, (int) reader->lengthInSamples),
                  reader->bitsPerSample, reader->usesFloatingPointData };
    // The sample frames start at 0 in both the buffer and the file; the two true values ask for
    // the left and the right channel. Integer samples are converted to float on the way.
    reader->read (&audio.samples, 0, audio.samples.getNumSamples(), 0, true, true);
    return audio;
}

// Frames where output differs from input delayed by `delay` frames (silence before it).
int countDifferences (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int delay)
{
    // A difference in shape gives -1, which fails both kinds of check the tests make: equal to 0
    // and greater than 0.
    if (input.getNumChannels() != output.getNumChannels() || input.getNumSamples() != output.getNumSamples())
        return -1;

    // Compares exactly, sample by sample, so a stereo frame that is wrong in both channels adds
    // two. With a delay of 6, output frames 0 to 5 must be silent and frame 6 must equal input
    // frame 0; the last 6 input frames have no counterpart and are not looked at.
    int differences = 0;
    for (int channel = 0; channel < input.getNumChannels(); ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            if (output.getSample (channel, i) != (i < delay ? 0.0f : input.getSample (channel, i - delay)))
                ++differences;
    return differences;
}

// The largest absolute sample over all channels, in dB, to set against the peaks in the tool's
// report.
double peakDb (const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        peak = std::max (peak, audio.getMagnitude (channel, 0, audio.getNumSamples()));
    return delvox::test::toDb (peak);
}

// Gives each test an empty folder that the tool's user owns, and removes it afterwards. The folder
// is also published in the global userFolder, because the functions that run the tool are not
// members and have to hand over new files before each run.
class RenderTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A folder of its own, so that runs from two checkouts at once never share one.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("delvox-render-test-" + juce::Uuid().toString());
        ASSERT_FALSE (folder.exists());
        ASSERT_TRUE (folder.createDirectory().wasOk());
        // delvox-render needs no display, and as-user.sh need not hand it one's cookie.
        unsetenv ("XAUTHORITY");
        juce::ChildProcess own;
        // This must be finished before userFolder is set: handOverUserFolder takes the owner it
        // finds on the folder as the user to give the files to.
        ASSERT_TRUE (own.start (juce::StringArray { DELVOX_AS_USER, "--own", folder.getFullPathName() }));
        own.waitForProcessToFinish (-1);
        ASSERT_EQ (own.getExitCode(), 0u);
        userFolder = folder;
    }

    void TearDown() override
    {
        // Cleared first, so that a command run outside a fixture does not try to hand over a
        // folder that is gone.
        userFolder = juce::File();
        folder.deleteRecursively();
    }

    juce::String at (const char* name) const { return folder.getChildFile (name).getFullPathName(); }
    // The error stream goes into stderr.txt in the test's folder, so this leaves a file there.
    // expectRefusals uses runTool instead, which leaves none to upset its comparison.
    Streams runApart (const juce::StringArray& arguments) const { return runToolApart (arguments, file ("stderr.txt")); }
    juce::File file (const char* name) const { return folder.getChildFile (name); }

    // Every entry in the folder (with `recursive`, in its subfolders too), hidden ones too, by
    // relative path with its contents; a folder maps to "<folder>".
    std::map<juce::String, juce::String> snapshot (bool recursive = false) const
    {
        // Contents are compared and not times, so a file rewritten with the same bytes counts as
        // unchanged. Every file is loaded whole, which makes this unfit for folders with a FIFO or
        // a huge file.
        std::map<juce::String, juce::String> entries;
        for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, recursive))
        {
            juce::MemoryBlock data;
            entry.loadFileAsData (data);
            entries[entry.getRelativePathFrom (folder)] = entry.isDirectory() ? juce::String ("<folder>") : data.toBase64Encoding();
        }
        return entries;
    }

    // One command line that must fail. message is a part of the expected output, not all of it,
    // and exitCode is compared exactly.
    struct Refusal
    {
        juce::StringArray arguments;
        juce::String message;
        int exitCode;
    };

    // Each command fails with its exit status and message, and changes no file.
    void expectRefusals (const std::vector<Refusal>& refusals, bool recursive = false) const
    {
        // Taken once for all rows, so each row is compared with the folder as it was before the
        // first. A file left by one row therefore fails the later rows as well.
        const auto before = snapshot (recursive);

        for (const auto& row : refusals)
        {
            SCOPED_TRACE (row.arguments.joinIntoString (" "));
            // Both output streams are captured together, so the message is found whichever of them
            // it was written to.
            const auto result = runTool (row.arguments);
            EXPECT_EQ (result.exitCode, row.exitCode);
            EXPECT_TRUE (result.output.contains (row.message)) << result.output;
            EXPECT_EQ (snapshot (recursive), before);
        }
    }

    juce::File folder;
};

TEST_F (RenderTool, MixZeroGivesTheInputBackAlignedOrDelayed)
{
    struct Case
    {
        // Channels of the input, the options added to the run, and the frames by which the output
        // must lag behind the input: 0 when the tool lines it up, the processor's latency with
        // --raw.
        int channels;
        juce::StringArray options;
        int delay;
    };

    const Case cases[] = {
        { 2, {}, 0 },
        { 2, { "--raw" }, latency },
        { 1, { "-b", "1" }, 0 },
        { 2, { "--block", "97", "--raw" }, latency },
        { 1, { "-b", "4096", "--raw" }, latency },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (juce::String (row.channels) + " channels, " + row.options.joinIntoString (" "));
        // 10007 is no multiple of the larger block sizes, so their last block is not full: 103
        // blocks of 97 frames leave 16, and 2 blocks of 4096 leave 1815.
        const auto input = noiseBuffer (row.channels, 10007, 0.8f);
        writeAudio (file ("in.wav"), input);

        // The options of the row come after the file names, so this also needs the tool to accept
        // options in that place. -f is there because out.wav exists from the second row on.
        juce::StringArray arguments { "-f", "-p", "mix=0", at ("in.wav"), at ("out.wav") };
        arguments.addArray (row.options);
        const auto result = runTool (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        // Exact equality can be asked for because both files hold 32-bit float: writeAudio's
        // default and the tool's default for .wav.
        EXPECT_EQ (countDifferences (input, readAudio (file ("out.wav")).samples, row.delay), 0);
    }
}

TEST_F (RenderTool, SmallSineFollowsTheLinkLawWithoutAnEditor)
{
    struct Case
    {
        juce::StringArray parameters;
        // The expected gain over the run with PRE-GAIN=0. The rows put PRE-GAIN at 40 dB for 11,
        // so 20 dB for 5.5. The link takes off 20 * 0.5^0.6 = 13.20 dB there, leaving 6.80; at 11
        // it takes off 20 and leaves 20. With the link off only POST-GAIN counts: 20 - 6 = 14.
        double gainDb;
    };

    // -20 * (drive / 11)^0.6 dB of output gain with the link on, whatever POST-GAIN says.
    const Case cases[] = {
        { { "PRE-GAIN=5.5", "link=on" }, 6.80 },
        { { "PRE-GAIN=5.5", "link=1", "POST-GAIN=-6" }, 6.80 },
        { { "PRE-GAIN=11", "link=true" }, 20.0 },
        { { "PRE-GAIN=5.5", "link=off" }, 20.0 },
        { { "PRE-GAIN=5.5", "link=false", "POST-GAIN=-6" }, 14.0 },
    };

    const auto frames = 48000;
    // 1e-4 is -80 dBFS. Even 40 dB of gain brings the tone only to 0.01, far below full scale, so
    // the measured level shows the gains almost alone.
    const auto tone = delvox::test::sine (997.0, 1.0e-4f, sampleRate, frames);
    juce::AudioBuffer<float> input (2, frames);
    for (int channel = 0; channel < 2; ++channel)
        input.copyFrom (channel, 0, tone.data(), frames);
    writeAudio (file ("sine.wav"), input);

    // Renders the sine with the given parameters and returns the level of the 997 Hz tone in the
    // left channel. The result is an amplitude, not dB, so that callers can divide by the
    // reference first.
    auto toneAmplitude = [&] (const juce::StringArray& parameters)
    {
        juce::StringArray arguments { "-f", at ("sine.wav"), at ("out.wav") };
        for (const auto& parameter : parameters)
            arguments.addArray ({ "-p", parameter });

        const auto result = runTool (arguments);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        const auto output = readAudio (file ("out.wav")).samples;
        const delvox::test::Signal left (output.getReadPointer (0), output.getReadPointer (0) + output.getNumSamples());
        return delvox::test::toneAmplitude (left, 997.0, sampleRate, 4800, frames);
    };

    // At drive 0 the gains are 0 dB: the reference holds the filters' small lift at 1 kHz.
    const auto reference = toneAmplitude ({ "PRE-GAIN=0" });
    // Also with the link on, as it is by default, drive 0 means no reduction, since 0^0.6 is 0.
    // The filters may move the level by up to 0.1 dB; dividing by the reference removes that from
    // the rows below, which can then be held to 0.01 dB.
    EXPECT_NEAR (delvox::test::toDb (reference / 1.0e-4), 0.0, 0.1);

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.parameters.joinIntoString (" "));
        EXPECT_NEAR (delvox::test::toDb (toneAmplitude (row.parameters) / reference), row.gainDb, 0.01);
    }
}

TEST_F (RenderTool, StateFileGivesTheSameOutputAsTheSameParameters)
{
    // Each value differs from its parameter's default, so a parameter that got lost on either way,
    // by state file or by --param, cannot pass for one that arrived.
    const std::pair<const char*, const char*> values[] = {
        { "PRE-GAIN", "7.3" },
        { "POST-GAIN", "-4.2" },
        { "hi-cut", "8000" },
        { "low-cut", "150" },
        { "mix", "65" },
        { "link", "0" },
    };

    OrvanelDemoAudioProcessor processor;
    juce::StringArray parameterOptions;
    for (const auto& [id, value] : values)
    {
        // The text is turned into a number here, and the tool parses the same text from its
        // command line; the saved states can only be equal when both arrive at the same values.
        delvox::test::setParameter (processor, id, juce::String (value).getFloatValue());
        parameterOptions.addArray ({ "-p", juce::String (id) + "=" + value });
    }

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    ASSERT_TRUE (file ("saved.state").replaceWithData (state.getData(), state.getSize()));

    const auto input = noiseBuffer (2, 20000, 0.5f);
    writeAudio (file ("in.wav"), input);

    // There is no -f among these options, so each call needs an output name of its own; a repeated
    // name would be refused.
    auto render = [&] (juce::StringArray options, const char* output)
    {
        options.addArray ({ at ("in.wav"), at (output) });
        const auto result = runTool (options);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return readAudio (file (output)).samples;
    };

    const auto fromState = render ({ "-s", at ("saved.state") }, "state.wav");
    // The same run renders and saves its state, which gives the audio to compare with the state
    // file's and the bytes to compare with the processor's.
    auto withSave = parameterOptions;
    withSave.addArray ({ "--save-state", at ("tool.state") });
    const auto fromParameters = render (withSave, "parameters.wav");

    EXPECT_EQ (countDifferences (fromState, fromParameters, 0), 0);
    // Guards the check above: if these settings did not change the audio, two equal renders would
    // prove nothing.
    EXPECT_GT (countDifferences (fromState, render ({}, "defaults.wav"), 0), 0);

    juce::MemoryBlock saved;
    ASSERT_TRUE (file ("tool.state").loadFileAsData (saved));
    // The whole block must agree, byte for byte, with what the processor itself saves for the same
    // values.
    EXPECT_EQ (saved, state);

    // The processor reads a length field beyond the data as far as the data goes, and so does the tool.
    const auto* bytes = static_cast<const char*> (state.getData());
    // The length field is set to 100 more than the size of the whole block, while the bytes stay
    // as they are.
    const auto longer = delvox::test::state::withLength (std::string (bytes, bytes + state.getSize()), (int) state.getSize() + 100);
    ASSERT_TRUE (file ("longer.state").replaceWithData (longer.data(), longer.size()));
    EXPECT_EQ (countDifferences (fromState, render ({ "-s", at ("longer.state") }, "longer.wav"), 0), 0);

    // --param goes on top of the state file.
    EXPECT_EQ (countDifferences (input, render ({ "-s", at ("saved.state"), "-p", "mix=0" }, "dry.wav"), 0), 0);
}

// --preset NAME in any letter case starts from the very state of the preset's file, as -s would,
// and --param goes on top of it.
TEST_F (RenderTool, PresetGivesTheOutputOfItsStateFile)
{
    const auto input = noiseBuffer (2, 12000, 0.3f);
    writeAudio (file ("in.wav"), input);

    // The outputs are reused for each preset, hence the -f.
    auto render = [&] (juce::StringArray options, const char* output)
    {
        options.addArray ({ "-f", at ("in.wav"), at (output) });
        const auto result = runTool (options);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return readAudio (file (output)).samples;
    };

    // The committed state files of the presets; each is named after its preset, with .state added.
    const auto presets = juce::File (DELVOX_PRESET_FILES).getChildFile ("app");
    for (const auto& preset : factoryPresets)
    {
        SCOPED_TRACE (preset.name);
        const auto stateFile = presets.getChildFile (juce::String (preset.name) + ".state");
        const auto fromState = render ({ "-s", stateFile.getFullPathName() }, "state.wav");
        // The lower-case name covers the rule about letter case, and --save-state shows the state
        // the run started from, to be held against the preset's file.
        const auto fromPreset = render ({ "--preset", juce::String (preset.name).toLowerCase(), "--save-state", at ("preset.state") },
                                        "preset.wav");
        EXPECT_EQ (countDifferences (fromState, fromPreset, 0), 0);
        // A preset that left the audio as it is would also pass the comparison above, so each has
        // to change something.
        EXPECT_GT (countDifferences (input, fromPreset, 0), 0);

        juce::MemoryBlock saved, expected;
        ASSERT_TRUE (file ("preset.state").loadFileAsData (saved));
        ASSERT_TRUE (stateFile.loadFileAsData (expected));
        EXPECT_EQ (saved, expected);
        // Removed so that the next round reads what its own run saved: if that run saved nothing,
        // the load fails instead of finding the previous preset's state.
        file ("preset.state").deleteFile();
    }

    // The name in capitals, and mix=0 on top of the preset: the input must come back unchanged,
    // which shows that --param has the last word.
    EXPECT_EQ (countDifferences (input, render ({ "--preset", "HARD DRIVE", "-p", "mix=0" }, "dry.wav"), 0), 0);
}

// A fixed input through a fixed state file, --param on top and a block size that pads the last
// block: the bytes written must be those of the committed reference, made by an earlier build.
TEST_F (RenderTool, FixedRenderMatchesTheReferenceByteForByte)
{
    // With blocks of 300 frames, 4000 frames are 13 full blocks and 100 frames over, so the last
    // block needs padding.
    constexpr int frames = 4000;
    juce::AudioBuffer<float> input (2, frames);
    juce::uint32 seed = 12345;
    for (int i = 0; i < frames; ++i)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            // The 32-bit unsigned arithmetic wraps by the rules of the language, so the sequence
            // is the same on every machine. The channels draw from it in turn, so changing the
            // order of the loops would change the input and with it the render.
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits fit a float exactly; divided by 2^24 they lie from 0 to just below
            // 1, and the noise from -0.5 to just below 0.5.
            const auto noise = (float) (seed >> 8) / (float) (1u << 24) - 0.5f;
            // A sawtooth from -1 to 0.99 that climbs by 0.03 a frame in the first channel and 0.04
            // in the second. At frame 67 the first has reached 201 % 200 = 1, which gives -0.99.
            // Mixed with the noise below, the input stays within 0.8 of zero.
            const auto ramp = (float) ((i * (channel + 3)) % 200) / 100.0f - 1.0f;
            input.setSample (channel, i, 0.6f * ramp + 0.4f * noise);
        }
    }
    writeAudio (file ("fixed.wav"), input);

    namespace state = delvox::test::state;
    // The state is written out as text here and not saved by the processor, so the input of the
    // comparison does not change when the processor changes how it saves.
    const auto block = state::block (state::xmlDocument ("PARAMETERS",
                                                         R"(<PARAM id="PRE-GAIN" value="7.3"/><PARAM id="POST-GAIN" value="-4.2"/><PARAM id="hi-cut" value="9000"/>)"
                                                         R"(<PARAM id="low-cut" value="120"/><PARAM id="mix" value="80"/><PARAM id="link" value="0"/>)"));
    ASSERT_TRUE (file ("fixed.state").replaceWithData (block.data(), block.size()));

    // mix=70 replaces the 80 of the state file, so the reference also depends on --param being
    // applied last.
    const auto result = runTool ({ "-s", at ("fixed.state"), "-p", "mix=70", "-b", "300", at ("fixed.wav"), at ("out.wav") });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    juce::MemoryBlock written, reference;
    ASSERT_TRUE (file ("out.wav").loadFileAsData (written));
    // A reference that cannot be read is treated like one that differs, so a wrong path does not
    // let the test pass.
    const auto haveReference = juce::File (DELVOX_RENDER_REFERENCE).loadFileAsData (reference);

    if (! haveReference || written != reference)
    {
        // Kept beside the test program, because TearDown deletes the test's folder and the render
        // with it.
        const auto kept = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("fixed-render.wav");
        file ("out.wav").copyFileTo (kept);
        FAIL() << "the render differs from " << DELVOX_RENDER_REFERENCE << "; it is kept as " << kept.getFullPathName();
    }
}

TEST_F (RenderTool, OutputFormatFollowsExtensionAndBits)
{
    struct Case
    {
        const char* output;
        juce::StringArray options;
        unsigned int bits;
        bool isFloat;
    };

    // Without --bits a .wav is 32-bit float, while AIFF and FLAC are 24-bit integer. .aif and
    // .aiff both appear, as the tool has to know either spelling.
    const Case cases[] = {
        { "out.wav", {}, 32, true },
        { "out.wav", { "--bits", "16" }, 16, false },
        { "out.aiff", {}, 24, false },
        { "out.aif", { "--bits", "16" }, 16, false },
        { "out.flac", {}, 24, false },
        { "out.flac", { "--bits", "16" }, 16, false },
    };

    writeAudio (file ("in.wav"), noiseBuffer (2, 5000, 0.5f), 24);
    // The float render serves as the reference: it holds the processor's output unrounded, so each
    // other format can be measured against it.
    ASSERT_EQ (runTool ({ "-p", "PRE-GAIN=4", at ("in.wav"), at ("float.wav") }).exitCode, 0);
    const auto reference = readAudio (file ("float.wav")).samples;

    for (const auto& row : cases)
    {
        SCOPED_TRACE (juce::String (row.output) + " " + row.options.joinIntoString (" "));
        auto arguments = row.options;
        arguments.addArray ({ "-f", "-p", "PRE-GAIN=4", at ("in.wav"), at (row.output) });
        const auto result = runTool (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto written = readAudio (file (row.output));
        EXPECT_EQ (written.bitsPerSample, row.bits);
        EXPECT_EQ (written.isFloat, row.isFloat);
        ASSERT_EQ (written.samples.getNumSamples(), reference.getNumSamples());

        // Two steps of the integer format: its rounding, and the scale JUCE reads it back with.
        const auto step = std::ldexp (1.0f, 2 - (int) row.bits);
        // The step is 2^(2 - bits): 2^-14 for 16 bits, which is twice that format's step of 2^-15,
        // and 2^-22 for 24 bits. The 32-bit float row gets 2^-30. ASSERT ends the test at the
        // first bad sample instead of printing thousands.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < reference.getNumSamples(); ++i)
                ASSERT_NEAR (written.samples.getSample (channel, i), reference.getSample (channel, i), step) << "frame " << i;
    }
}

TEST_F (RenderTool, RefusalsExitNonZeroAndLeaveTheFolderAsItWas)
{
    namespace state = delvox::test::state;
    const auto params = state::xmlDocument ("PARAMETERS", "<PARAM id=\"mix\" value=\"50\"/>");
    const std::pair<const char*, std::string> stateFiles[] = {
        { "short.state", state::block (params).substr (0, 8) },
        { "magic.state", state::withMagic (state::block (params), 0x12345678u) },
        { "zero-length.state", state::withLength (state::block (params), 0) },
        { "negative-length.state", state::withLength (state::block (params), -5) },
        { "not-xml.state", state::block ("PRE-GAIN=3") },
        { "hanging.state", state::block (state::xmlDocument ("PARAMETERS", "<PARAM id=\"mix\" value=\"5\"/><?"
                                                                           "?> text")) },
        { "bad-utf8.state", state::block (state::xmlDocument ("PARAMETERS", "<PARAM id\xff\xff=\"mix\"/><A b=\"\xff\xff\xff\"")) },
        { "other-root.state", state::block (state::xmlDocument ("PRESET", "")) },
    };
    for (const auto& [name, bytes] : stateFiles)
        ASSERT_TRUE (file (name).replaceWithData (bytes.data(), bytes.size()));

    writeAudio (file ("in.wav"), noiseBuffer (2, 1000, 0.5f));
    writeAudio (file ("quad.wav"), noiseBuffer (4, 1000, 0.5f));
    ASSERT_TRUE (file ("notes.wav").replaceWithText ("not audio"));
    // The two existing files hold plain text that no render would write, so the snapshot shows at
    // once if a refused run touched them.
    ASSERT_TRUE (file ("existing.wav").replaceWithText ("an earlier render"));
    ASSERT_TRUE (file ("existing.state").replaceWithText ("an earlier state"));
    ASSERT_TRUE (file ("folder.wav").createDirectory().wasOk());

    const auto in = at ("in.wav"), out = at ("out.wav"), existing = at ("existing.wav");

    // The statuses follow a pattern: 2 for a command line that is wrong in itself or names its
    // input as output, 1 for files that are missing, damaged, unfit or in the way. The rows with
    // -f and existing.wav check that even a permitted replacement is not begun before the settings
    // and the state are found good.
    expectRefusals ({
        { { at ("missing.wav"), out }, "missing.wav': no such file", 1 },
        { { at ("notes.wav"), out }, "notes.wav': not a WAV, AIFF, FLAC or Ogg Vorbis file", 1 },
        { { at ("quad.wav"), out }, "has 4 channels; only mono and stereo", 1 },
        { { "-p", "DRIVE=3", in, out }, "unknown parameter 'DRIVE'; the parameter IDs are PRE-GAIN, POST-GAIN, hi-cut, low-cut, mix, link", 2 },
        { { "-p", "hi-cut=25000", in, out }, "value 25000 for hi-cut is outside its range 20 to 20000", 2 },
        { { "--param", "PRE-GAIN=-0.5", in, out }, "value -0.5 for PRE-GAIN is outside its range 0 to 11", 2 },
        { { "-f", "-p", "mix=101", in, existing }, "value 101 for mix is outside its range 0 to 100", 2 },
        { { "-p", "mix=half", in, out }, "value 'half' for mix is not a number", 2 },
        { { "-p", "link=2", in, out }, "value '2' for link is not on, off, true, false, 1 or 0", 2 },
        { { "-p", "mix", in, out }, "--param expects ID=VALUE, not 'mix'", 2 },
        { { "--preset", "Warm", in, out }, "unknown preset 'Warm'; the presets are Gentle Colour, Warm Tape, Vocal Presence,", 2 },
        { { "--preset=", in, out }, "unknown preset ''", 2 },
        { { "--preset", "Warm Tape", "-s", at ("magic.state"), in, out }, "--preset and --state both give a starting state", 2 },
        { { "-s", at ("missing.state"), in, out }, "missing.state': no such file", 1 },
        { { "-s", at ("short.state"), in, out }, "short.state' is damaged: it holds 8 bytes", 1 },
        { { "-s", at ("magic.state"), in, out }, "magic.state' is damaged: it does not start with the saved-state mark", 1 },
        { { "-s", at ("zero-length.state"), in, out }, "zero-length.state' is damaged: its length field is 0", 1 },
        { { "-s", at ("negative-length.state"), in, out }, "negative-length.state' is damaged: its length field is -5", 1 },
        { { "-s", at ("not-xml.state"), in, out }, "not-xml.state' is damaged: its text is not XML", 1 },
        { { "-s", at ("hanging.state"), in, out }, "hanging.state' is damaged: its XML has a processing instruction followed by text inside an element", 1 },
        { { "-s", at ("bad-utf8.state"), in, out }, "bad-utf8.state' is damaged: its text is not XML", 1 },
        { { "-f", "-s", at ("other-root.state"), in, existing }, "other-root.state' is damaged: its root element is <PRESET>", 1 },
        { { "-f", in, in }, "in.wav' is INPUT; the input is never overwritten", 2 },
        { { in, existing }, "existing.wav' exists; use --force to replace it", 1 },
        { { "--save-state", at ("existing.state"), in, out }, "existing.state' exists; use --force", 1 },
        { { "-f", in, at ("folder.wav") }, "folder.wav' is a folder", 1 },
        { { in, at ("no-such-folder/out.wav") }, "cannot write OUTPUT", 1 },
        { { "--bits", "32", in, at ("out.flac") }, "--bits 32 is not available for .flac files", 2 },
        { { "--bits", "20", in, out }, "--bits '20' is not 16, 24 or 32", 2 },
        { { in, at ("out.mp3") }, "from its extension '.mp3'", 2 },
        { { in, at ("out.ogg") }, "out.ogg' would be Ogg Vorbis, which can be read but not written", 2 },
        { { "-b", "0", in, out }, "block size '0' is not a whole number from 1 to 65536", 2 },
        { { "--drive", "3", in, out }, "unknown option '--drive'", 2 },
        { { in }, "expected INPUT and OUTPUT, got 1 file name", 2 },
    });
}

// A preset's own values draw no warning; a -p POST-GAIN that the preset's link makes ineffective
// does, as it does without a preset.
TEST_F (RenderTool, PresetsOwnValuesDrawNoWarning)
{
    writeAudio (file ("in.wav"), noiseBuffer (2, 4800, 0.5f));
    // The fourth row puts -p before --preset and expects the same warning as the third, so the
    // order on the command line must not matter. In the last row link=off makes POST-GAIN count,
    // hence no warning. The figure -17.7 is the link law at drive 9: 20 * (9 / 11)^0.6 = 17.7.
    const struct
    {
        juce::StringArray options;
        const char* warning; // nullptr for none
    } rows[] = {
        { { "--preset", "Hard Drive" }, nullptr },
        { { "--preset", "hard drive", "-p", "mix=50" }, nullptr },
        { { "--preset", "Hard Drive", "-p", "POST-GAIN=-4" }, "POST-GAIN=-4 is ignored: with link on the output gain follows the drive (-17.7 dB at PRE-GAIN 9)" },
        { { "-p", "POST-GAIN=-4", "--preset", "Hard Drive" }, "POST-GAIN=-4 is ignored" },
        { { "--preset", "Hard Drive", "-p", "link=off", "-p", "POST-GAIN=-4" }, nullptr },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.options.joinIntoString (" "));
        auto arguments = row.options;
        arguments.addArray ({ "-q", "-f", at ("in.wav"), at ("out.wav") });
        const auto result = runToolApart (arguments, file ("err.txt"));
        EXPECT_EQ (result.exitCode, 0);
        // Without a warning the error stream must be entirely empty, which also catches messages
        // of other kinds. With one, the stream has to begin with it.
        if (row.warning == nullptr)
            EXPECT_EQ (result.err, "");
        else
            EXPECT_TRUE (result.err.startsWith (juce::String ("delvox-render: warning: ") + row.warning)) << result.err;
    }
}

TEST_F (RenderTool, ReportIsOneJsonLine)
{
    const auto input = noiseBuffer (2, 60 * 48000, 0.5f);
    writeAudio (file ("minute.wav"), input, 24);

    // Only standard output is read, since the report has to be the one line there for a program to
    // parse.
    const auto result = runTool ({ "--report", "-p", "PRE-GAIN=6", at ("minute.wav"), at ("out.wav") }, true);
    ASSERT_EQ (result.exitCode, 0);

    const auto lines = juce::StringArray::fromLines (result.output.trimEnd());
    ASSERT_EQ (lines.size(), 1) << result.output;

    juce::var report;
    ASSERT_TRUE (juce::JSON::parse (lines[0], report).wasOk()) << lines[0];
    ASSERT_TRUE (report.isObject()) << lines[0];

    // The names are checked first: a missing field would otherwise read as 0 or false, and some
    // checks below, such as clipped_samples and truncated, would then pass.
    for (const char* field : { "frames", "sample_rate", "channels", "latency", "audio_seconds", "processing_seconds",
                               "realtime_factor", "peak_in_dbfs", "peak_out_dbfs", "clipped_samples", "truncated" })
        EXPECT_TRUE (report.hasProperty (field)) << field;

    EXPECT_EQ ((juce::int64) report["frames"], 60 * 48000);
    EXPECT_EQ ((double) report["sample_rate"], 48000.0);
    EXPECT_EQ ((int) report["channels"], 2);
    EXPECT_EQ ((int) report["latency"], latency);
    EXPECT_NEAR ((double) report["audio_seconds"], 60.0, 1.0e-6);
    EXPECT_EQ ((int) report["clipped_samples"], 0); // float output
    EXPECT_FALSE ((bool) report["truncated"]);

    const auto seconds = (double) report["processing_seconds"];
    ASSERT_GT (seconds, 0.0);
    // The factor is audio time over processing time: 60 s done in 0.1 s gives 600. The tolerance
    // has a fixed part and one that grows with the factor, here 0.01 + 0.06, because both reported
    // numbers may be rounded.
    EXPECT_NEAR ((double) report["realtime_factor"], 60.0 / seconds, 0.01 + 1.0e-4 * 60.0 / seconds);

    // The files are read back and measured here. 0.006 dB leaves room for a figure given to two
    // decimals, which can be off by 0.005.
    EXPECT_NEAR ((double) report["peak_in_dbfs"], peakDb (readAudio (file ("minute.wav")).samples), 0.006);
    EXPECT_NEAR ((double) report["peak_out_dbfs"], peakDb (readAudio (file ("out.wav")).samples), 0.006);

    // Printed for the reader only; no speed is demanded, as it depends on the machine.
    std::cout << "real-time factor, 60 s stereo at 48 kHz: " << (double) report["realtime_factor"] << std::endl;
}

TEST_F (RenderTool, HelpAndParameterList)
{
    const auto help = runTool ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    for (const char* option : { "Usage: delvox-render", "--param", "--state", "--preset", "--save-state", "--block", "--raw",
                                "--bits", "--force", "--list-params", "--list-presets", "--report", "--quiet", "--version" })
        EXPECT_TRUE (help.output.contains (option)) << option;

    const auto version = runTool ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    EXPECT_EQ (version.output, "delvox-render " DELVOX_VERSION "\n");

    // Every preset with its description, and its values as --param takes them.
    const auto presets = runTool ({ "--list-presets" }, true);
    EXPECT_EQ (presets.exitCode, 0);
    // The list of presets compiled into the test is the measure, so a preset added there must show
    // up in the tool's list too. The two spaces after the name keep a name that is only the
    // beginning of a longer one from matching.
    for (const auto& preset : factoryPresets)
    {
        EXPECT_TRUE (presets.output.contains (juce::String (preset.name) + "  ")) << preset.name;
        EXPECT_TRUE (presets.output.contains (preset.description)) << preset.name;
    }
    // The link is on in this row, and its POST-GAIN is the value the link law gives for PRE-GAIN
    // 9.
    EXPECT_TRUE (presets.output.contains ("PRE-GAIN=9 POST-GAIN=-17.7 hi-cut=16000 low-cut=40 mix=100 link=on")) << presets.output;

    const auto list = runTool ({ "--list-params" });
    EXPECT_EQ (list.exitCode, 0);

    const char* expectedRows[] = {
        "ID NAME RANGE UNIT STEP DEFAULT",
        "PRE-GAIN Delvo 0 to 11 - 0.1 0",
        "POST-GAIN Output -20 to 0 dB 0.1 0",
        "hi-cut HI-CUT 20 to 20000 Hz 1 20000",
        "low-cut LOW-CUT 20 to 20000 Hz 1 20",
        "mix Mix 0 to 100 % 1 100",
        "link LINK off/on - - on",
    };

    // Each line is brought to single spaces between its words, so the widths of the table's
    // columns may change without breaking the test, while the order and the text of the columns
    // may not.
    juce::StringArray rows;
    for (const auto& line : juce::StringArray::fromLines (list.output))
    {
        auto words = juce::StringArray::fromTokens (line, " ", "");
        words.removeEmptyStrings();
        rows.add (words.joinIntoString (" "));
    }

    for (const char* row : expectedRows)
        EXPECT_TRUE (rows.contains (row)) << row << "\n"
                                          << list.output;
}
// Byte offset of the first of the four characters `tag` in a file's header.
size_t offsetOf (const juce::MemoryBlock& bytes, const char* tag)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    // Written as i + 4 <= size, because size - 4 would wrap round to a huge number for a file
    // shorter than 4 bytes. This is a plain search for the bytes, not a walk over the chunks, so
    // the first match wins, whatever it belongs to.
    for (size_t i = 0; i + 4 <= bytes.getSize(); ++i)
        if (std::memcmp (data + i, tag, 4) == 0)
            return i;
    // The failure is recorded and 0 returned, so the caller goes on with a wrong offset; the test
    // has already failed by then.
    ADD_FAILURE() << "no " << tag << " chunk";
    return 0;
}

void cutAt (juce::MemoryBlock& bytes, size_t size) { bytes.setSize (size); }

// Overwrites size bytes at offset, lowest byte first, as RIFF files store numbers: 80000, which is
// 0x13880, becomes 80 38 01 00. The block is not enlarged, so the range must lie inside it.
void writeLittleEndian (juce::MemoryBlock& bytes, size_t offset, juce::uint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[offset + (size_t) i] = (char) ((value >> (8 * i)) & 0xff);
}

// Files whose header declares more audio than they hold, or whose audio is damaged: the output
// holds exactly the audio that is there (mix 0 passes it through), with one warning naming both
// lengths; a file with no audio at all or damage before its end fails alone, writing nothing.
TEST_F (RenderTool, DamagedInputsRenderWhatTheyHoldOrFail)
{
    // The sources are left as they are; each case damages a copy. The sample formats matter to the
    // cases below, which count in bytes per frame.
    writeAudio (file ("in.wav"), noiseBuffer (2, 48000, 0.5f), 16);
    writeAudio (file ("in.aiff"), noiseBuffer (1, 30000, 0.5f), 24);
    writeAudio (file ("in.flac"), noiseBuffer (2, 48000, 0.5f), 16);
    writeAudio (file ("mono.wav"), noiseBuffer (1, 20000, 0.5f), 16);
    writeAudio (file ("mono.flac"), noiseBuffer (1, 20000, 0.5f), 16);

    // Two channels declared for mono data: the header's data size says 20000 stereo frames, the
    // file holds the bytes of 10000, whose samples pair up.
    auto asStereo = [] (juce::MemoryBlock& bytes)
    {
        // The fields of a chunk begin 8 bytes after its tag, past the tag and the size. In fmt
        // that puts the format at 8, the channels at 10, the rate at 12, the bytes per second at
        // 16 and the block align at 20. Two channels of 16 bits make 4 bytes a frame.
        const auto fmt = offsetOf (bytes, "fmt "), data = offsetOf (bytes, "data");
        writeLittleEndian (bytes, fmt + 10, 2, 2);         // channels
        writeLittleEndian (bytes, fmt + 16, 48000 * 4, 4); // bytes per second
        writeLittleEndian (bytes, fmt + 20, 4, 2);         // block align
        writeLittleEndian (bytes, data + 4, 20000 * 4, 4); // data size
    };
    const auto mono = readAudio (file ("mono.wav")).samples;
    // What the tool should read from the relabelled file: the mono samples 2i and 2i + 1 become
    // the left and right of frame i, so 20000 samples give 10000 frames.
    juce::AudioBuffer<float> pairedUp (2, 10000);
    for (int i = 0; i < 10000; ++i)
        for (int channel = 0; channel < 2; ++channel)
            pairedUp.setSample (channel, i, mono.getSample (0, 2 * i + channel));

    struct Case
    {
        const char* name;
        const char* source;
        std::function<void (juce::MemoryBlock&)> damage;
        int exitCode;
        int frames; // of the output; -1: fewer than declared, more than none
        // The one message expected on standard error, or nullptr when the run must say nothing.
        // With exit code 0 it also means that the report has to call the input truncated.
        const char* message;
    };

    // The WAV is cut after the 8 bytes of the data chunk's tag and size, 10000 frames of 4 bytes
    // and 3 bytes more; those 3 are no whole frame and must not appear. In the AIFF the samples
    // start 16 bytes after the SSND tag and take 3 bytes each: 7000 of them and 2 bytes over, 7000
    // / 48000 = 0.146 s.
    const Case cases[] = {
        { "complete WAV", "in.wav", [] (juce::MemoryBlock&) {}, 0, 48000, nullptr },
        { "complete FLAC", "in.flac", [] (juce::MemoryBlock&) {}, 0, 48000, nullptr },
        { "WAV cut inside its data", "in.wav", [] (juce::MemoryBlock& b)
          { cutAt (b, offsetOf (b, "data") + 8 + 10000 * 4 + 3); },
          0, 10000, "in.wav.damaged' is cut short: its header declares 1.000 s (48000 frames) but it holds 0.208 s (10000 frames); only those were rendered" },
        { "AIFF cut inside its data", "in.aiff", [] (juce::MemoryBlock& b)
          { cutAt (b, offsetOf (b, "SSND") + 16 + 7000 * 3 + 2); },
          0, 7000, "in.aiff.damaged' is cut short: its header declares 0.625 s (30000 frames) but it holds 0.146 s (7000 frames)" },
        { "FLAC cut in the middle of a frame", "in.flac", [] (juce::MemoryBlock& b)
          { cutAt (b, b.getSize() * 6 / 10 + 7); },
          0, -1, "in.flac.damaged' is cut short: its header declares 1.000 s (48000 frames)" },
        { "WAV header declaring two channels for mono data", "mono.wav", asStereo, 0, 10000,
          "mono.wav.damaged' is cut short: its header declares 0.417 s (20000 frames) but it holds 0.208 s (10000 frames)" },
        { "WAV that ends where its data should start", "in.wav", [] (juce::MemoryBlock& b)
          { cutAt (b, offsetOf (b, "data") + 8); },
          1, 0, "in.wav.damaged' holds no audio: its header declares 1.000 s (48000 frames)" },
        { "FLAC damaged in the middle", "in.flac", [] (juce::MemoryBlock& b)
          {
              // Exclusive-or with a value other than 0 changes each of the 32 bytes for certain.
              // The file's length stays the same, so this is damage with audio after it and not a
              // cut, and it must fail where the cut file still renders.
              for (size_t i = 0; i < 32; ++i)
                  b[b.getSize() * 4 / 10 + i] ^= (char) 0x5a;
          },
          1, 0, "in.flac.damaged': it is damaged after" },
        { "FLAC header declaring two channels for mono frames", "mono.flac", [] (juce::MemoryBlock& b)
          { b[20] |= 0x02; }, // the stream info's channel count less one, bits 1 to 3
          1, 0, "mono.flac.damaged': it is damaged after 0.000 s (0 frames): a frame holds 1 channel(s) where the header declares 2" },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.name);
        const auto source = file (row.source);
        // The copy's name ends in .damaged, so its extension does not tell the format. The source
        // beside it stays whole for the comparison further down.
        const auto damaged = source.getSiblingFile (source.getFileName() + ".damaged");
        juce::MemoryBlock bytes;
        ASSERT_TRUE (source.loadFileAsData (bytes));
        row.damage (bytes);
        ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize()));
        // The run has no -f, so an output left by the previous row would be refused; and a failing
        // row could not show that it wrote nothing.
        file ("out.wav").deleteFile();

        const auto result = runApart ({ "--report", "-p", "mix=0", damaged.getFullPathName(), at ("out.wav") });
        EXPECT_EQ (result.exitCode, row.exitCode) << result.err;
        // Counting the tool's prefix shows that there is one message and not several about the
        // same damage.
        EXPECT_EQ (countOf (result.err, "delvox-render:"), row.message != nullptr ? 1 : 0) << result.err;
        if (row.message != nullptr)
        {
            EXPECT_TRUE (result.err.contains (row.message)) << result.err;
        }

        // A failed render leaves neither an output nor a report line, and there is nothing more to
        // compare.
        if (row.exitCode != 0)
        {
            EXPECT_FALSE (file ("out.wav").exists());
            EXPECT_TRUE (result.out.isEmpty()) << result.out;
            continue;
        }

        // The audio that is there, nothing padded after it.
        const auto output = readAudio (file ("out.wav")).samples;
        // The audio before the damage: the source file itself, or the paired-up samples for the
        // file whose header was changed to two channels.
        auto whole = juce::String (row.source) == "mono.wav" ? pairedUp : readAudio (source).samples;
        if (row.frames >= 0)
            EXPECT_EQ (output.getNumSamples(), row.frames);
        else
            EXPECT_TRUE (output.getNumSamples() > 0 && output.getNumSamples() < whole.getNumSamples()) << output.getNumSamples();

        ASSERT_EQ (output.getNumChannels(), whole.getNumChannels());
        ASSERT_LE (output.getNumSamples(), whole.getNumSamples());
        // Refers to the first frames of whole without copying them, so whole has to outlive it and
        // must have at least as many frames; the assertion just above makes sure of that before
        // anything is read.
        const juce::AudioBuffer<float> present (whole.getArrayOfWritePointers(), whole.getNumChannels(), output.getNumSamples());
        EXPECT_EQ (countDifferences (present, output, 0), 0);

        juce::var report;
        ASSERT_TRUE (juce::JSON::parse (result.out.trim(), report).wasOk()) << result.out;
        EXPECT_EQ ((int) report["frames"], output.getNumSamples());
        // Only rows that render get here, so a message in the row can only be the one about a file
        // cut short.
        EXPECT_EQ ((bool) report["truncated"], row.message != nullptr);
    }
}

// The render done here as the tool does it: blocks of 512 frames, the last one padded, with the
// latency dropped.
juce::AudioBuffer<float> renderHere (const juce::AudioBuffer<float>& input, const std::vector<std::pair<const char*, float>>& settings)
{
    constexpr int blockSize = 512;
    OrvanelDemoAudioProcessor processor;
    // The parameters are set before the processor is prepared, so it starts with these values and
    // does not move to them from the defaults while rendering.
    for (const auto& [id, value] : settings)
        delvox::test::setParameter (processor, id, value);
    EXPECT_TRUE (delvox::test::prepare (processor, sampleRate, blockSize, input.getNumChannels(), true));

    const auto frames = input.getNumSamples();
    // The length is rounded up to whole blocks after adding the latency, so the delayed end of the
    // input is still processed. For 20000 frames: (20000 + 6 + 511) / 512 = 40 in whole numbers,
    // times 512 = 20480, which has room for the 20006 needed.
    juce::AudioBuffer<float> buffer (input.getNumChannels(), (frames + latency + blockSize - 1) / blockSize * blockSize);
    // A new AudioBuffer is not cleared, and the frames after the input must be silence.
    buffer.clear();
    for (int channel = 0; channel < input.getNumChannels(); ++channel)
        buffer.copyFrom (channel, 0, input, channel, 0, frames);
    delvox::harness::process (processor, buffer, blockSize);

    juce::AudioBuffer<float> output (input.getNumChannels(), frames);
    // Reading starts at the latency, so output frame 0 is the one that belongs to input frame 0.
    for (int channel = 0; channel < input.getNumChannels(); ++channel)
        output.copyFrom (channel, 0, buffer, channel, latency, frames);
    return output;
}

// Each warning appears once on standard error with its reason and way out, a clean render prints
// none, -q keeps them, and no warning changes the audio: every output is the render done here, as
// an integer format stores it.
TEST_F (RenderTool, WarningsSayWhyOnceAndLeaveTheAudioAlone)
{
    writeAudio (file ("in.wav"), noiseBuffer (2, 20000, 0.5f), 24);
    // Read back from the file and not taken from the noise directly: the file has 24 bits, and the
    // render here must start from the same rounded samples as the tool.
    const auto input = readAudio (file ("in.wav")).samples;

    using Settings = std::vector<std::pair<const char*, float>>;
    // By the link law the drive at 4 adds 40 * 4 / 11 = 14.5 dB. With the link off nothing takes
    // it back, which sends the noise beyond full scale; with it on 10.9 dB come off again.
    const Settings hot { { "PRE-GAIN", 4.0f }, { "link", 0.0f } };

    struct Case
    {
        const char* name;
        Settings settings;
        juce::StringArray options;
        const char* output;
        int lines;                  // of warnings
        juce::StringArray warnings; // parts of them
    };

    // The hot settings warn only when the output is an integer format, as float keeps values
    // beyond full scale. The way out differs with the format: --bits 32 helps for WAV, while FLAC
    // needs another kind of output. The row with both cutoffs at 1000 Hz fixes that equal counts
    // as leaving no band.
    const Case cases[] = {
        { "clean", { { "PRE-GAIN", 4.0f } }, {}, "out.wav", 0, {} },
        { "hot into float", hot, {}, "out.wav", 0, {} },
        { "hot into 16-bit WAV", hot, { "--bits", "16" }, "out.wav", 1, { "out.wav' is clipped: ", " samples beyond full scale (peak +", "cut off by its 16-bit integer format; write 32-bit float (--bits 32) or lower the output gain (-p POST-GAIN=..., with -p link=off while link is on)" } },
        { "hot into 24-bit FLAC", hot, {}, "out.flac", 1, { "out.flac' is clipped: ", "cut off by its 24-bit integer format; write 32-bit float (a .wav OUTPUT, or --format wav with -o)" } },
        { "POST-GAIN with link on", { { "PRE-GAIN", 4.0f }, { "POST-GAIN", -4.0f } }, {}, "out.wav", 1, { "POST-GAIN=-4 is ignored: with link on the output gain follows the drive (-10.9 dB at PRE-GAIN 4); add -p link=off to set the output gain yourself" } },
        { "POST-GAIN with link off", { { "PRE-GAIN", 4.0f }, { "link", 0.0f }, { "POST-GAIN", -10.0f } }, {}, "out.wav", 0, {} },
        { "hi-cut below low-cut", { { "hi-cut", 100.0f }, { "low-cut", 5000.0f } }, {}, "out.wav", 1, { "hi-cut 100 Hz is at or below low-cut 5000 Hz: the two filters leave no band between them", "set hi-cut above low-cut" } },
        { "hi-cut at low-cut", { { "hi-cut", 1000.0f }, { "low-cut", 1000.0f } }, {}, "out.wav", 1, { "hi-cut 1000 Hz is at or below low-cut 1000 Hz" } },
        { "-q keeps them", { { "POST-GAIN", -4.0f }, { "hi-cut", 100.0f }, { "low-cut", 5000.0f } }, { "-q" }, "out.wav", 2, { "POST-GAIN=-4 is ignored", "hi-cut 100 Hz is at or below low-cut 5000 Hz" } },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.name);
        juce::StringArray arguments { "-f", "--report" };
        for (const auto& [id, value] : row.settings)
            arguments.addArray ({ "-p", juce::String (id) + "=" + juce::String (value) });
        arguments.addArray (row.options);
        arguments.addArray ({ at ("in.wav"), at (row.output) });

        const auto result = runApart (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.err;

        // The expected warnings, each once, and nothing else.
        EXPECT_EQ (countOf (result.err, "\n"), row.lines) << result.err;
        EXPECT_EQ (countOf (result.err, "delvox-render: warning: "), row.lines) << result.err;
        for (const auto& part : row.warnings)
            EXPECT_EQ (countOf (result.err, part), 1) << part << "\n"
                                                      << result.err;

        const auto here = renderHere (input, row.settings);
        const auto written = readAudio (file (row.output));
        ASSERT_EQ (written.samples.getNumSamples(), here.getNumSamples());

        juce::int64 beyondFullScale = 0;
        // Float output has to equal the render here exactly, hence 0. Integer output may be off by
        // two of its steps, 2^-14 for 16 bits and 2^-22 for 24.
        const auto step = written.isFloat ? 0.0f : std::ldexp (1.0f, 2 - (int) written.bitsPerSample);
        for (int channel = 0; channel < here.getNumChannels(); ++channel)
            for (int i = 0; i < here.getNumSamples(); ++i)
            {
                const auto sample = here.getSample (channel, i);
                // Counted on the render made here, before any clipping, which gives a number
                // independent of the tool to check its count against.
                beyondFullScale += std::abs (sample) > 1.0f ? 1 : 0;
                // An integer format cannot hold more than full scale, so what it stores is the
                // sample held to -1 to 1.
                const auto stored = written.isFloat ? sample : juce::jlimit (-1.0f, 1.0f, sample);
                ASSERT_NEAR (written.samples.getSample (channel, i), stored, step) << "frame " << i;
            }

        juce::var report;
        ASSERT_TRUE (juce::JSON::parse (result.out.trim(), report).wasOk()) << result.out;
        const auto clipped = written.isFloat ? 0 : beyondFullScale;
        EXPECT_EQ ((juce::int64) report["clipped_samples"], clipped);
        if (clipped > 0)
        {
            EXPECT_TRUE (result.err.contains ("is clipped: " + juce::String (clipped) + " samples")) << result.err;
        }
        // The names in settings are compared as pointers, not as text. The hot rows are copies of
        // hot, pointers included, so they compare equal; a new row that spells the same settings
        // out again may not. Use hot itself for such a row.
        EXPECT_EQ (beyondFullScale > 0, row.settings == hot) << "the hot rows must go beyond full scale, the others not";
    }
}

// Float WAV is written with the fmt chunk non-PCM data asks for (WAVEFORMATEX) and a fact chunk,
// so sox reads it without a word, as it does not read JUCE's own bare header; integer WAV keeps
// JUCE's header.
TEST_F (RenderTool, FloatWavSatisfiesStrictReaders)
{
    // sox is optional. Without it the header checks in the loop still run, and the test is
    // reported as skipped at the end.
    const auto sox = findOnPath ("sox");
    // What sox says on standard error while it reads the file; -n stands for no output file, so
    // only the reading can give rise to a message. An empty string means that sox had no
    // complaint.
    auto soxWarnings = [&sox] (const juce::File& wav)
    {
        juce::ChildProcess process;
        if (! process.start (juce::StringArray { sox.getFullPathName(), wav.getFullPathName(), "-n" }, juce::ChildProcess::wantStdErr))
            return juce::String ("could not start sox");
        const auto text = process.readAllProcessOutput();
        process.waitForProcessToFinish (-1);
        return text;
    };

    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (juce::String (channels) + " channels");
        const auto input = noiseBuffer (channels, 3001, 0.5f);
        writeAudio (file ("in.wav"), input); // JUCE's bare header
        ASSERT_EQ (runTool ({ "-f", "-p", "mix=0", at ("in.wav"), at ("float.wav") }).exitCode, 0);
        ASSERT_EQ (runTool ({ "-f", "-p", "mix=0", "--bits", "16", at ("in.wav"), at ("int.wav") }).exitCode, 0);

        juce::MemoryBlock floatBytes, intBytes;
        ASSERT_TRUE (file ("float.wav").loadFileAsData (floatBytes));
        ASSERT_TRUE (file ("int.wav").loadFileAsData (intBytes));
        const auto* bytes = static_cast<const juce::uint8*> (floatBytes.getData());
        // fmt follows the 12 bytes of RIFF, the size and WAVE. Its own size is therefore at 16,
        // its fields start at 20, and the extension size comes after the 16 basic bytes, at 36. A
        // size of 18 is those 16 and the 2 of an extension size that is 0.
        EXPECT_EQ (offsetOf (floatBytes, "fmt "), 12u);
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 16), 18u);  // fmt size
        EXPECT_EQ (juce::ByteOrder::littleEndianShort (bytes + 20), 3u); // IEEE float
        EXPECT_EQ (juce::ByteOrder::littleEndianShort (bytes + 36), 0u); // extension size
        const auto fact = offsetOf (floatBytes, "fact");
        // The number of frames comes after the 8 bytes of the chunk's tag and size. It counts
        // frames and not samples, so it is 3001 for stereo too.
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + fact + 8), 3001u);
        EXPECT_EQ (offsetOf (floatBytes, "data"), 96u);
        // The place of fmt in the header JUCE writes; the format number is 8 bytes further, at 80.
        // These positions depend on the JUCE release and have to be adapted if it moves the chunk.
        EXPECT_EQ (offsetOf (intBytes, "fmt "), 72u);
        EXPECT_EQ (juce::ByteOrder::littleEndianShort (static_cast<const juce::uint8*> (intBytes.getData()) + 80), 1u); // PCM

        const auto written = readAudio (file ("float.wav"));
        EXPECT_TRUE (written.isFloat);
        EXPECT_EQ (written.bitsPerSample, 32u);
        EXPECT_EQ (countDifferences (input, written.samples, 0), 0);

        if (sox == juce::File())
            continue;

        EXPECT_TRUE (soxWarnings (file ("in.wav")).contains ("missing extended part of fmt chunk")); // what it says otherwise
        EXPECT_EQ (soxWarnings (file ("float.wav")), "");
        EXPECT_EQ (soxWarnings (file ("int.wav")), "");

        juce::ChildProcess info;
        // Asks sox for the number of frames alone, which must be the true length for one channel
        // and for two.
        ASSERT_TRUE (info.start (juce::StringArray { sox.getFullPathName(), "--i", "-s", at ("float.wav") }, juce::ChildProcess::wantStdOut));
        EXPECT_EQ (info.readAllProcessOutput().trim(), "3001");
    }

    if (sox == juce::File())
        GTEST_SKIP() << "sox is not installed: the header was checked with JUCE's reader only";
}
// A folder mounted for one test, unmounted however the test ends. Mounting needs root and a
// system that lets the test mount; `problem` says why not otherwise.
struct Mount
{
    Mount (const juce::File& source, const juce::File& target, const char* type, unsigned long flags, const juce::String& data)
        : point (target)
    {
        // Tried before anything is created, so that a run without root leaves no folder behind and
        // gives a reason that is not just a system error.
        if (geteuid() != 0)
        {
            problem = "mounting needs root";
            return;
        }
        // The target has to exist as a folder before something can be mounted on it. Empty data is
        // passed as a null pointer, which is what a bind mount gets.
        if (! target.createDirectory().wasOk()
            || mount (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8(), type, flags,
                      data.isEmpty() ? nullptr : data.toRawUTF8())
                   != 0)
            problem = "this system does not let the test mount: " + juce::String (std::strerror (errno));
    }

    ~Mount()
    {
        // Only a mount that succeeded is undone. The object is local to the test body, so this
        // runs before TearDown, which would otherwise delete the files behind the mount.
        // MNT_DETACH unmounts even when something still has a file open there.
        if (problem.isEmpty())
            umount2 (point.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    juce::File point;
    // Empty when the folder is mounted. The tests read it to skip with a reason, and the
    // destructor to know whether there is anything to unmount.
    juce::String problem;
};

// The block a processor saves with these values set and the other parameters left at their
// defaults.
juce::MemoryBlock stateOf (const std::vector<std::pair<const char*, float>>& values)
{
    OrvanelDemoAudioProcessor processor;
    for (const auto& [id, value] : values)
        delvox::test::setParameter (processor, id, value);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// The input at the end of a symbolic link to its folder, of an absolute link, of a chain of two
// links, and of a hard link is still the input: refused as OUTPUT and as --save-state, even with
// --force, and left as it was.
TEST_F (RenderTool, InputReachedByAnotherPathIsNeverOverwritten)
{
    ASSERT_TRUE (file ("d").createDirectory().wasOk());
    writeAudio (file ("d/in.wav"), noiseBuffer (2, 1000, 0.5f));
    const auto input = at ("d/in.wav");
    // The first link is relative and leads to the folder; the second holds the full path of the
    // file; the third leads to the second. Together they need more than comparing names or
    // following a single link.
    ASSERT_EQ (symlink ("d", at ("dl").toRawUTF8()), 0);
    ASSERT_EQ (symlink (input.toRawUTF8(), at ("absolute.wav").toRawUTF8()), 0);
    ASSERT_EQ (symlink (at ("absolute.wav").toRawUTF8(), at ("chain.wav").toRawUTF8()), 0);
    // A hard link has no target to follow: both names are equal entries for one file. Only the
    // identity of the file, its device and inode, shows that they are the same.
    ASSERT_EQ (link (input.toRawUTF8(), at ("hard.wav").toRawUTF8()), 0);

    const auto out = at ("out.wav");
    // -f is in each row because it permits replacing other files but must not permit this. The
    // path through /proc/self/root names the same file without any link in the test's folder, and
    // -o with the linked folder would write to dl/in.wav. The snapshot is recursive because the
    // input lies in the subfolder d.
    expectRefusals ({
                        { { "-f", at ("dl/in.wav"), input }, "d/in.wav' is INPUT; the input is never overwritten", 2 },
                        { { "-f", input, at ("dl/in.wav") }, "dl/in.wav' is INPUT", 2 },
                        { { "-f", input, at ("absolute.wav") }, "absolute.wav' is INPUT", 2 },
                        { { "-f", at ("chain.wav"), input }, "d/in.wav' is INPUT", 2 },
                        { { "-f", input, at ("hard.wav") }, "hard.wav' is INPUT", 2 },
                        { { "-f", input, "/proc/self/root" + at ("hard.wav") }, "hard.wav' is INPUT", 2 },
                        { { "-f", "--save-state", at ("dl/in.wav"), input, out }, "dl/in.wav' is INPUT or OUTPUT", 2 },
                        { { "-f", "--save-state", at ("hard.wav"), input, out }, "hard.wav' is INPUT or OUTPUT", 2 },
                        { { "-f", "--save-state", at ("chain.wav"), at ("dl/in.wav"), out }, "chain.wav' is INPUT or OUTPUT", 2 },
                        { { "-f", "-o", at ("dl"), input }, "is INPUT", 2 },
                    },
                    true);
}

TEST_F (RenderTool, InputThroughABindMountIsNeverOverwritten)
{
    ASSERT_TRUE (file ("d").createDirectory().wasOk());
    writeAudio (file ("d/in.wav"), noiseBuffer (2, 1000, 0.5f));
    // The folder d appears a second time as m. There is no link to resolve, so the two paths stay
    // different, yet they lead to the same file. A bind mount needs neither a file system type nor
    // options.
    const Mount bound (file ("d"), file ("m"), nullptr, MS_BIND, {});
    if (bound.problem.isNotEmpty())
        GTEST_SKIP() << "no bind mount: " << bound.problem;

    const auto input = at ("d/in.wav");
    expectRefusals ({
        { { "-f", at ("m/in.wav"), input }, "d/in.wav' is INPUT", 2 },
        { { "-f", input, at ("m/in.wav") }, "m/in.wav' is INPUT", 2 },
        { { "-f", "--save-state", at ("m/in.wav"), input, at ("out.wav") }, "m/in.wav' is INPUT or OUTPUT", 2 },
    });
}

// On a file system with no room left, a state or an OUTPUT that cannot be written whole keeps
// the old file, says why, names the file (in a batch too) and leaves no temporary behind.
TEST_F (RenderTool, FullDiskKeepsTheOldFilesAndSaysWhy)
{
    writeAudio (file ("in.wav"), noiseBuffer (2, 48000, 0.5f));
    // The owner of the test's folder becomes the owner of the small disk below, so the tool's user
    // can write there as in the rest of the folder.
    struct stat owner
    {};
    ASSERT_EQ (stat (folder.getFullPathName().toRawUTF8(), &owner), 0);
    // The render of 48000 stereo float frames takes 384000 bytes and would not fit into 256k even
    // when empty. For tmpfs the source name is only a label.
    const Mount disk (juce::File ("/tmpfs"), file ("full"), "tmpfs", 0,
                      "size=256k,mode=0755,uid=" + juce::String (owner.st_uid) + ",gid=" + juce::String (owner.st_gid));
    if (disk.problem.isNotEmpty())
        GTEST_SKIP() << "no small file system to fill: " << disk.problem;

    const auto oldState = stateOf ({ { "PRE-GAIN", 2.0f } });
    // The old files are put there before the disk is filled, as there would be no room for them
    // later.
    ASSERT_TRUE (file ("full/my.state").replaceWithData (oldState.getData(), oldState.getSize()));
    ASSERT_TRUE (file ("full/out.wav").replaceWithText ("an earlier render"));
    {
        const auto filler = open (at ("full/filler").toRawUTF8(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE (filler, 0);
        const std::vector<char> page (4096, 'x');
        // Writes until the system refuses, so that not even a small state file finds room.
        while (write (filler, page.data(), page.size()) > 0)
        {
        }
        close (filler);
    }
    // Only the paths are held, to see that nothing was added or removed; the contents of the two
    // old files are checked separately.
    const auto before = file ("full").findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);

    struct Case
    {
        juce::StringArray arguments;
        juce::StringArray messages;
    };
    // Four ways to write to the full disk: a state alone, a state beside a render whose audio goes
    // elsewhere, a single render and a batch. Each message must name the file concerned, and in
    // the second row that is the state and not the audio.
    const Case cases[] = {
        { { "-f", "-p", "PRE-GAIN=7", "--save-state", at ("full/my.state") }, { "full/my.state'", "No space left on device" } },
        { { "-f", "--save-state", at ("full/my.state"), at ("in.wav"), at ("out.wav") }, { "full/my.state'", "No space left on device" } },
        { { "-f", at ("in.wav"), at ("full/out.wav") }, { "full/out.wav'", "No space left on device" } },
        { { "-f", "-o", at ("full"), at ("in.wav") }, { "full/in.wav'", "No space left on device" } },
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.arguments.joinIntoString (" "));
        const auto result = runTool (row.arguments);
        EXPECT_EQ (result.exitCode, 1) << result.output;
        for (const auto& message : row.messages)
            EXPECT_TRUE (result.output.contains (message)) << message << "\n"
                                                           << result.output;

        juce::MemoryBlock state;
        EXPECT_TRUE (file ("full/my.state").loadFileAsData (state));
        // The old state must still be there whole, so the file may not be emptied or opened for
        // writing before the new contents are known to fit.
        EXPECT_EQ (state, oldState);
        EXPECT_EQ (file ("full/out.wav").loadFileAsString(), "an earlier render");
        EXPECT_EQ (file ("full").findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no),
                   before);
    }
}

// A device, a FIFO that nobody writes, a folder and a file of gigabytes (sparse) as a state to
// load, and a device or a FIFO as one to save: each refused at once, with what it is, and left as
// it was. A hang ends the run and fails.
TEST_F (RenderTool, StatePathsThatAreNoFilesAreRefusedAtOnce)
{
    writeAudio (file ("in.wav"), noiseBuffer (2, 1000, 0.5f));
    // Opening a FIFO for reading waits until somebody opens it for writing, which nobody does
    // here. A tool that opens the path before looking at what it is would hang.
    ASSERT_EQ (mkfifo (at ("fifo").toRawUTF8(), 0644), 0);
    ASSERT_TRUE (file ("folder").createDirectory().wasOk());
    {
        juce::FileOutputStream huge (file ("huge.state"));
        ASSERT_TRUE (huge.openedOk());
        ASSERT_TRUE (huge.truncate().wasOk());
    }
    // Stretches the empty file to 3 GiB without writing any data, so it takes up almost no space,
    // but a tool that loads it whole would need the memory.
    ASSERT_EQ (truncate (at ("huge.state").toRawUTF8(), (off_t) 3 << 30), 0);

    const auto in = at ("in.wav"), out = at ("out.wav");
    // These rows do not go through expectRefusals, because its snapshot would open the FIFO and
    // load the 3 GiB file itself.
    const Refusal refusals[] = {
        { { "-s", "/dev/zero", in, out }, "state file '/dev/zero': it is a device, not a file", 1 },
        { { "-s", at ("fifo"), in, out }, "fifo': it is a FIFO, not a file", 1 },
        { { "-s", at ("folder"), in, out }, "folder': it is a folder, not a file", 1 },
        { { "-s", at ("huge.state"), in, out }, "huge.state' is damaged: at more than 1048576 bytes it is far too large", 1 },
        { { "-f", "-p", "PRE-GAIN=3", "--save-state", "/dev/null" }, "'/dev/null' is a device; only a regular file is replaced", 1 },
        { { "-f", "--save-state", at ("fifo"), in, out }, "fifo' is a FIFO; only a regular file is replaced", 1 },
    };
    for (const auto& row : refusals)
    {
        SCOPED_TRACE (row.arguments.joinIntoString (" "));
        // 20 seconds instead of the usual 120: a refusal needs hardly any time, so a hang should
        // show soon.
        const auto result = runTool (row.arguments, false, 20000);
        EXPECT_EQ (result.exitCode, row.exitCode);
        EXPECT_TRUE (result.output.contains (row.message)) << result.output;
    }

    struct stat status
    {};
    // The FIFO must still be one: a tool that writes a new file and renames it over the path would
    // have turned it into a regular file.
    ASSERT_EQ (stat (at ("fifo").toRawUTF8(), &status), 0);
    EXPECT_TRUE (S_ISFIFO (status.st_mode));
    EXPECT_FALSE (file ("out.wav").exists());

    // Root may replace a device node: the tool must not, even with --force.
    if (geteuid() != 0 || mknod (at ("null").toRawUTF8(), S_IFCHR | 0666, makedev (1, 3)) != 0)
        GTEST_SKIP() << "a device node of its own needs root and a system that lets the test make one";

    // Run directly and not through the wrapper, so with the rights of root. The system would then
    // let the node be replaced, and only the tool's own check stands in the way.
    juce::ChildProcess asRoot;
    ASSERT_TRUE (asRoot.start (juce::StringArray { DELVOX_RENDER_PATH, "-f", "-p", "PRE-GAIN=3", "--save-state", at ("null") }));
    const auto said = asRoot.readAllProcessOutput();
    asRoot.waitForProcessToFinish (-1);
    EXPECT_EQ (asRoot.getExitCode(), 1u);
    EXPECT_TRUE (said.contains ("null' is a device; only a regular file is replaced")) << said;
    ASSERT_EQ (stat (at ("null").toRawUTF8(), &status), 0);
    EXPECT_TRUE (S_ISCHR (status.st_mode));
}

// What users of sox and ffmpeg write: a short option's value attached (-pPRE-GAIN=3) and k for
// thousands in a cutoff (9k, 12.5k) give the bytes of the long forms; k is refused for the others.
TEST_F (RenderTool, AttachedValuesAndKiloHertzGiveTheLongForms)
{
    writeAudio (file ("in.wav"), noiseBuffer (2, 4800, 0.5f));
    const auto state = stateOf ({ { "mix", 70.0f } });
    ASSERT_TRUE (file ("mix.state").replaceWithData (state.getData(), state.getSize()));

    // Each pair holds the short form and the long one that must give the same file. The third pair
    // has a fraction and a capital K: 12.5k is 12500 and 0.1K is 100.
    const std::pair<juce::StringArray, juce::StringArray> forms[] = {
        { { "-pPRE-GAIN=3" }, { "-p", "PRE-GAIN=3" } },
        { { "-p", "hi-cut=9k" }, { "-p", "hi-cut=9000" } },
        { { "-phi-cut=12.5k", "-p", "low-cut=0.1K" }, { "-p", "hi-cut=12500", "-p", "low-cut=100" } },
        { { "-b64" }, { "-b", "64" } },
        { { "-s" + at ("mix.state") }, { "-s", at ("mix.state") } },
    };
    // The names end in an underscore because short and long are keywords.
    for (const auto& [short_, long_] : forms)
    {
        SCOPED_TRACE (short_.joinIntoString (" "));
        auto render = [this] (const juce::StringArray& options, const char* name)
        {
            auto arguments = options;
            arguments.addArray ({ "-q", "-f", at ("in.wav"), at (name) });
            const auto result = runTool (arguments);
            EXPECT_EQ (result.exitCode, 0) << result.output;
            return file (name);
        };
        EXPECT_TRUE (render (short_, "short.wav").hasIdenticalContentTo (render (long_, "long.wav")));
    }
    // Guards the loop above: if the tool merely copied its input, the pairs would be equal as
    // well.
    EXPECT_FALSE (file ("short.wav").hasIdenticalContentTo (file ("in.wav")));

    ASSERT_TRUE (file ("existing.wav").replaceWithText ("an earlier render"));
    // 25k is first multiplied out and then held against the range, yet the message quotes it as
    // typed. -qx must be refused as a whole and not be taken as -q with something left over.
    expectRefusals ({
        { { "-p", "mix=5k", at ("in.wav"), at ("o.wav") }, "value '5k' for mix is not a number", 2 },
        { { "-phi-cut=25k", at ("in.wav"), at ("o.wav") }, "value 25k for hi-cut is outside its range 20 to 20000", 2 },
        { { "-qx", at ("in.wav"), at ("o.wav") }, "unknown option '-qx'", 2 },
        // The missing INPUT first, before the OUTPUT that exists.
        { { at ("nosuch.wav"), at ("existing.wav") }, "nosuch.wav': no such file", 1 },
    });
}

// A header's numbers as the file holds them: a WAV of 65535 channels (16 bits, which JUCE reads
// as signed).
TEST_F (RenderTool, ChannelCountIsToldAsTheFileHoldsIt)
{
    juce::MemoryOutputStream wav;
    const int channels = 65535, bits = 16;
    wav.write ("RIFF", 4);
    // The size after the first 8 bytes: 4 for WAVE, 24 for the fmt chunk (8 + 16) and 12 for the
    // data chunk (8 + 4).
    wav.writeInt (4 + 24 + 12);
    wav.write ("WAVEfmt ", 8);
    wav.writeInt (16);
    wav.writeShort (1);
    // 65535 does not fit a signed short; the cast keeps its 16 bits, all ones, which is what the
    // file has to contain.
    wav.writeShort ((short) channels);
    wav.writeInt (48000);
    // A frame would be 65535 * 16 / 8 = 131070 bytes, of which the 16-bit block align field keeps
    // 65534. Times 48000 that is 3145632000, more than a signed int holds, so it is multiplied as
    // unsigned.
    wav.writeInt ((int) (48000u * (juce::uint32) ((channels * bits / 8) & 0xffff)));
    wav.writeShort ((short) ((channels * bits / 8) & 0xffff));
    wav.writeShort (bits);
    wav.write ("data", 4);
    wav.writeInt (4);
    wav.writeInt (0);
    ASSERT_TRUE (file ("wide.wav").replaceWithData (wav.getData(), wav.getDataSize()));

    expectRefusals ({ { { at ("wide.wav"), at ("out.wav") }, "wide.wav' has 65535 channels; only mono and stereo", 1 } });
}

// -o DIR: inputs of several formats and channel counts rendered into one folder, each output
// the same bytes as a run on that file alone; failures of single files, and refusals that
// leave every file as it was.
class BatchRender : public RenderTool
{
protected:
    void SetUp() override
    {
        // The base has to come first, as it makes the folder in which everything below is created.
        RenderTool::SetUp();
        ASSERT_TRUE (file ("in/sub").createDirectory().wasOk());
        ASSERT_TRUE (file ("alone").createDirectory().wasOk());

        // The lengths all differ, so an output written under the wrong name could not pass for the
        // right one. in/sub/a.flac shares its name up to the extension with in/a.wav, for the
        // tests in which two inputs would get the same output.
        writeAudio (file ("in/a.wav"), noiseBuffer (2, 9000, 0.5f), 32);
        writeAudio (file ("in/b.aiff"), noiseBuffer (1, 7000, 0.7f), 24);
        writeAudio (file ("in/c.flac"), noiseBuffer (2, 12000, 0.3f), 16);
        writeAudio (file ("in/d.ogg"), noiseBuffer (1, 5000, 0.4f), 32);
        writeAudio (file ("in/e.wav"), noiseBuffer (1, 3000, 0.9f), 16);
        writeAudio (file ("in/sub/a.flac"), noiseBuffer (2, 4000, 0.5f), 24);
        ASSERT_TRUE (file ("in/notes.wav").replaceWithText ("not audio"));

        OrvanelDemoAudioProcessor processor;
        delvox::test::setParameter (processor, "mix", 70.0f);
        delvox::test::setParameter (processor, "hi-cut", 5000.0f);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        ASSERT_TRUE (file ("dark.state").replaceWithData (state.getData(), state.getSize()));
    }

    // Full paths of the named files in in/. The files need not exist: some rows ask for one that
    // is missing.
    juce::StringArray inputs (std::initializer_list<const char*> names) const
    {
        juce::StringArray paths;
        for (const char* name : names)
            paths.add (at ((juce::String ("in/") + name).toRawUTF8()));
        return paths;
    }

    // The output of a run on one input alone.
    juce::File renderAlone (const juce::StringArray& options, const juce::String& input, const juce::String& output)
    {
        // Written to its own folder, apart from the batch's outputs, under the same name, so the
        // extension selects the same format. -f is needed because several rows render the same
        // file.
        const auto reference = file ("alone").getChildFile (output);
        auto arguments = options;
        arguments.addArray ({ "-f", input, reference.getFullPathName() });
        const auto result = runTool (arguments);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return reference;
    }
};

TEST_F (BatchRender, RendersEachInputAsARunOnItAlone)
{
    struct Case
    {
        const char* name;
        juce::StringArray renderOptions; // as a run on one file takes them
        // Options that make sense only for a batch or only affect how files are replaced; they are
        // left out of the single run, so the two runs share the settings that shape the audio.
        juce::StringArray batchOptions;
        juce::StringArray inputs;
        std::map<juce::String, juce::String> outputs; // output in out/ -> its input in in/
        std::map<juce::String, juce::String> earlier; // outputs there before the run, with their text
        int exitCode;
        juce::StringArray messages;
    };

    const juce::StringArray drive { "-p", "PRE-GAIN=6" };
    // In the third row --format flac changes the extensions, and the single runs get the same
    // format through their output names. A file that fails costs the batch its exit code 0 but not
    // the other files; the same holds for an output that exists already.
    const Case cases[] = {
        { "two at once, extensions kept", drive, { "-j", "2" }, inputs ({ "a.wav", "b.aiff", "c.flac", "e.wav" }), { { "a.wav", "a.wav" }, { "b.aiff", "b.aiff" }, { "c.flac", "c.flac" }, { "e.wav", "e.wav" } }, {}, 0, {} },
        { "one at a time", drive, { "-j", "1" }, inputs ({ "a.wav", "b.aiff", "c.flac", "e.wav" }), { { "a.wav", "a.wav" }, { "b.aiff", "b.aiff" }, { "c.flac", "c.flac" }, { "e.wav", "e.wav" } }, {}, 0, {} },
        { "--format, a state file and --bits", { "-s", at ("dark.state"), "--bits", "16", "-b", "100", "--raw" }, { "--format", "flac" }, inputs ({ "a.wav", "d.ogg", "b.aiff" }), { { "a.flac", "a.wav" }, { "d.flac", "d.ogg" }, { "b.flac", "b.aiff" } }, {}, 0, {} },
        { "an unreadable and a missing file fail alone", drive, { "-j", "2" }, inputs ({ "a.wav", "notes.wav", "missing.wav", "c.flac" }), { { "a.wav", "a.wav" }, { "c.flac", "c.flac" } }, {}, 1, { "notes.wav': not a WAV, AIFF, FLAC or Ogg Vorbis file", "missing.wav': no such file" } },
        { "an existing output is kept without --force", drive, {}, inputs ({ "a.wav", "e.wav" }), { { "e.wav", "e.wav" } }, { { "a.wav", "an earlier render" } }, 1, { "a.wav' exists; use --force to replace it" } },
        { "--force replaces it", drive, { "-f" }, inputs ({ "a.wav", "e.wav" }), { { "a.wav", "a.wav" }, { "e.wav", "e.wav" } }, { { "a.wav", "an earlier render" } }, 0, {} },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.name);
        const auto out = file ("out");
        // Each row starts without the folder. It is made here only for rows that need earlier
        // files in it, so the other rows also show that the tool creates it.
        out.deleteRecursively();
        for (const auto& [name, text] : row.earlier)
        {
            ASSERT_TRUE (out.createDirectory().wasOk());
            ASSERT_TRUE (out.getChildFile (name).replaceWithText (text));
        }

        auto arguments = row.renderOptions;
        arguments.addArray (row.batchOptions);
        arguments.addArray ({ "-q", "-o", out.getFullPathName() });
        arguments.addArray (row.inputs);
        const auto result = runTool (arguments);
        EXPECT_EQ (result.exitCode, row.exitCode) << result.output;
        for (const auto& message : row.messages)
            EXPECT_TRUE (result.output.contains (message)) << message << "\n"
                                                           << result.output;

        juce::StringArray expected;
        for (const auto& [output, input] : row.outputs)
        {
            expected.add (output);
            const auto alone = renderAlone (row.renderOptions, file ("in").getChildFile (input).getFullPathName(), output);
            EXPECT_TRUE (out.getChildFile (output).hasIdenticalContentTo (alone)) << output;
        }
        // Earlier files that the row does not list as outputs must have kept their text. Those
        // that were replaced are in expected already and were compared with the single run above.
        for (const auto& [name, text] : row.earlier)
            if (! expected.contains (name))
            {
                expected.add (name);
                EXPECT_EQ (out.getChildFile (name).loadFileAsString(), text);
            }

        // Nothing else, no temporary file left behind.
        juce::StringArray written;
        for (const auto& entry : out.findChildFiles (juce::File::findFilesAndDirectories, false))
            written.add (entry.getFileName());
        // Both lists are sorted, since the order in which a folder is listed is not fixed.
        written.sort (false);
        expected.sort (false);
        EXPECT_EQ (written.joinIntoString (" "), expected.joinIntoString (" "));
    }
}

TEST_F (BatchRender, TwoJobsWriteTheSameBytesAsOne)
{
    // The number of jobs is also the name of the folder the run writes to, so the two results end
    // up in 1 and 2.
    for (const char* jobs : { "1", "2" })
    {
        juce::StringArray arguments { "-q", "-j", jobs, "--format", "wav", "-p", "PRE-GAIN=9", "-p", "mix=40", "-o",
                                      at (jobs) };
        arguments.addArray (inputs ({ "b.aiff", "c.flac", "d.ogg", "e.wav" }));
        const auto result = runTool (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.output;
    }

    for (const char* name : { "b.wav", "c.wav", "d.wav", "e.wav" })
    {
        SCOPED_TRACE (name);
        // Checked first so that a file missing from both folders is reported as missing.
        ASSERT_TRUE (file ("1").getChildFile (name).existsAsFile());
        EXPECT_TRUE (file ("1").getChildFile (name).hasIdenticalContentTo (file ("2").getChildFile (name)));
    }
}

TEST_F (BatchRender, RefusalsLeaveEveryFileAsItWas)
{
    ASSERT_TRUE (file ("taken").replaceWithText ("a file"));
    ASSERT_TRUE (file ("in").createSymbolicLink (file ("in-link"), false));
    const auto out = at ("out");

    // Puts the inputs after the options of the row, so a "-" among the options is an input or
    // output name in front of the others.
    auto batch = [&] (juce::StringArray options, std::initializer_list<const char*> names)
    {
        options.addArray (inputs (names));
        return options;
    };

    // In the first row a.wav would become a.flac, which is free, but c.flac would be written over
    // itself; in the second the same happens to e.wav. One such file must stop the whole batch
    // before anything is rendered. The snapshot is recursive to cover the inputs in in/, and it
    // also shows that out was not created.
    expectRefusals ({
                        { batch ({ "-o", at ("in"), "--format", "flac" }, { "a.wav", "c.flac" }), "c.flac' is INPUT", 2 },
                        { batch ({ "-o", at ("in"), "--format", "wav" }, { "b.aiff", "e.wav" }), "e.wav' is INPUT", 2 },
                        { batch ({ "-f", "-o", at ("in-link") }, { "a.wav" }), "a.wav' is INPUT", 2 },
                        { batch ({ "-o", out, "--format", "wav" }, { "a.wav", "sub/a.flac" }), "would both be rendered to", 2 },
                        { batch ({ "-o", out }, { "a.wav", "e.wav", "a.wav" }), "would both be rendered to", 2 },
                        { batch ({ "-o", out }, { "a.wav", "d.ogg" }), "d.ogg' is Ogg Vorbis, which can be read but not written; choose the outputs' format with --format", 2 },
                        { batch ({ "-o", out, "--bits", "32" }, { "a.wav", "c.flac" }), "--bits 32 is not available for .flac", 2 },
                        { batch ({ "-o", out, "-j", "0" }, { "a.wav" }), "--jobs '0' is not a whole number from 1 to 256", 2 },
                        { batch ({ "-o", out, "--format", "mp3" }, { "a.wav" }), "--format 'mp3' is not wav, aif, aiff or flac", 2 },
                        { batch ({ "-o", out, "--save-state", at ("x.state") }, { "a.wav" }), "--save-state cannot be combined with -o", 2 },
                        { batch ({ "--format", "wav" }, { "a.wav", "e.wav" }), "--format needs -o DIR", 2 },
                        { batch ({ "-j", "2" }, { "a.wav", "e.wav" }), "--jobs needs -o DIR", 2 },
                        { batch ({ "-o", out, "-" }, { "a.wav" }), "standard input or output ('-') cannot be part of it", 2 },
                        { batch ({ "-o", "-" }, { "a.wav" }), "standard input or output ('-') cannot be part of it", 2 },
                        { batch ({ "-j", "2", "-" }, { "a.wav" }), "--jobs needs -o DIR", 2 },
                        { { "-o", out }, "-o DIR needs at least one INPUT", 2 },
                        { batch ({ "-o", out, "-p", "mix=200" }, { "a.wav" }), "value 200 for mix is outside its range", 2 },
                        { batch ({ "-o", at ("taken") }, { "a.wav" }), "taken' is a file, not a folder", 1 },
                        { batch ({ "-o", out, "-s", at ("missing.state") }, { "a.wav" }), "missing.state': no such file", 1 },
                    },
                    true);
}

TEST_F (BatchRender, ReportHasOneJsonLinePerFile)
{
    juce::StringArray arguments { "--report", "-j", "2", "-o", at ("out") };
    arguments.addArray (inputs ({ "a.wav", "notes.wav", "b.aiff" }));
    const auto result = runTool (arguments, true);
    EXPECT_EQ (result.exitCode, 1);

    const auto lines = juce::StringArray::fromLines (result.output.trimEnd());
    // One line for each input, the unreadable one included.
    ASSERT_EQ (lines.size(), 3) << result.output;

    // With two jobs the lines may come in the order the files are finished, so they are looked up
    // by the name of their input and not by position.
    std::map<juce::String, juce::var> byName;
    for (const auto& line : lines)
    {
        juce::var report;
        ASSERT_TRUE (juce::JSON::parse (line, report).wasOk()) << line;
        byName[juce::File (report["input"].toString()).getFileName()] = report;
    }

    const std::pair<const char*, juce::int64> rendered[] = { { "a.wav", 9000 }, { "b.aiff", 7000 } };
    for (const auto& [name, frames] : rendered)
    {
        SCOPED_TRACE (name);
        const auto& report = byName[name];
        EXPECT_EQ (report["output"].toString(), file ("out").getChildFile (name).getFullPathName());
        EXPECT_EQ ((juce::int64) report["frames"], frames);
        EXPECT_FALSE (report.hasProperty ("error"));
    }

    EXPECT_TRUE (byName["notes.wav"]["error"].toString().contains ("not a WAV, AIFF, FLAC or Ogg Vorbis file"))
        << lines.joinIntoString ("\n");
    // A file that failed has no length to report; a 0 there could be taken for an empty render.
    EXPECT_FALSE (byName["notes.wav"].hasProperty ("frames"));
}

// A warning about the settings comes once for the whole batch, one about a file with that file,
// and the run ends with one summary line, which -q leaves out with the progress bar.
TEST_F (BatchRender, WarnsOnceAndEndsWithASummary)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file ("in/a.wav").loadFileAsData (bytes));
    // Half the bytes with the old header: the header now declares more audio than the file holds.
    bytes.setSize (bytes.getSize() / 2);
    ASSERT_TRUE (file ("in/cut.wav").replaceWithData (bytes.getData(), bytes.getSize()));

    struct Case
    {
        const char* name;
        juce::StringArray options;
        juce::StringArray inputs;
        int exitCode;
        std::map<juce::String, int> lines; // a part of a line of standard error, and how often it comes
        const char* lastLine;
    };

    // A file that is cut short still counts as rendered, so the second row ends with 3 of 4, and
    // only the unreadable one is a failure. The third row also fixes the singular: 1 file and not
    // 1 files.
    const Case cases[] = {
        { "all rendered", { "-j", "2" }, inputs ({ "a.wav", "e.wav" }), 0, {}, "delvox-render: 2 of 2 files rendered" },
        { "one cut short, one unreadable, POST-GAIN ignored", { "-j", "2", "-p", "POST-GAIN=-3" }, inputs ({ "a.wav", "cut.wav", "notes.wav", "e.wav" }), 1, { { "POST-GAIN=-3 is ignored", 1 }, { "cut.wav' is cut short", 1 }, { "notes.wav': not a WAV", 1 } }, "delvox-render: 3 of 4 files rendered, 1 failed" },
        { "one file", {}, inputs ({ "missing.wav" }), 1, { { "missing.wav': no such file", 1 } }, "delvox-render: 0 of 1 file rendered, 1 failed" },
        { "-q: no summary", { "-q", "-p", "POST-GAIN=-3" }, inputs ({ "a.wav", "cut.wav", "notes.wav" }), 1, { { "POST-GAIN=-3 is ignored", 1 }, { "cut.wav' is cut short", 1 }, { "notes.wav': not a WAV", 1 } }, nullptr },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.name);
        file ("out").deleteRecursively();
        auto arguments = row.options;
        arguments.addArray ({ "-o", at ("out") });
        arguments.addArray (row.inputs);

        const auto result = runApart (arguments);
        EXPECT_EQ (result.exitCode, row.exitCode) << result.err;
        EXPECT_TRUE (result.out.isEmpty()) << result.out;

        const auto lines = juce::StringArray::fromLines (result.err.trimEnd());
        // The summary line and the listed messages have to account for each line printed. In the
        // second row that is 1 + 1 + 1 + 1 = 4, so an extra or repeated line fails.
        int expectedLines = row.lastLine != nullptr ? 1 : 0;
        for (const auto& [part, count] : row.lines)
        {
            EXPECT_EQ (countOf (result.err, part), count) << part << "\n"
                                                          << result.err;
            expectedLines += count;
        }
        // Empty text is counted as 0 lines here, without relying on what fromLines makes of it.
        EXPECT_EQ (result.err.isEmpty() ? 0 : lines.size(), expectedLines) << result.err;
        if (row.lastLine != nullptr)
        {
            EXPECT_EQ (lines[lines.size() - 1], row.lastLine) << result.err;
        }
    }
}

// On a terminal the bar names the file it is at; a warning takes a line of its own, and the
// summary comes after the finished bar. -q shows neither bar nor summary.
TEST_F (BatchRender, ProgressOnATerminalNamesTheFile)
{
    for (const char* name : { "long1.wav", "long2.wav", "long3.wav" })
        writeAudio (file ("in").getChildFile (name), noiseBuffer (2, 48000, 0.5f), 24);

    // One job at a time, so the files are done in the order given and the finished bar names the
    // third.
    juce::StringArray arguments { "-j", "1", "-p", "POST-GAIN=-3", "-o", at ("out") };
    arguments.addArray (inputs ({ "long1.wav", "long2.wav", "long3.wav" }));
    const auto shown = runOnTerminal (arguments);
    ASSERT_EQ (shown.exitCode, 0) << shown.err;

    // How often the bar is drawn before the end depends on the machine's speed.
    EXPECT_TRUE (shown.err.contains ("[########################################] 100%  file 3 of 3")) << shown.err;
    // The warning has to stand at the start of a line, be it the very first or one after a line
    // end, and not behind a half-drawn bar.
    EXPECT_TRUE (shown.err.contains ("\ndelvox-render: warning: POST-GAIN=-3 is ignored")
                 || shown.err.startsWith ("delvox-render: warning: POST-GAIN=-3 is ignored"))
        << shown.err;
    // The terminal turns each line end into a carriage return and a line feed. trimEnd removes the
    // last pair, and the line feed before the summary still shows that it starts on a line of its
    // own.
    EXPECT_TRUE (shown.err.trimEnd().endsWith ("\n"
                                               "delvox-render: 3 of 3 files rendered"))
        << shown.err;

    arguments.insert (0, "-q");
    // The first run has left its outputs in out, so the second needs -f to replace them.
    arguments.insert (0, "-f");
    const auto quiet = runOnTerminal (arguments);
    ASSERT_EQ (quiet.exitCode, 0) << quiet.err;
    // The whole text is compared, so a remnant of the bar or a control character would fail. At
    // PRE-GAIN 0 the link law gives a reduction of 0, hence the 0.0 dB.
    EXPECT_EQ (quiet.err.trimEnd(), "delvox-render: warning: POST-GAIN=-3 is ignored: with link on the output gain follows the drive (0.0 dB at PRE-GAIN 0); add -p link=off to set the output gain yourself");
}
} // namespace
