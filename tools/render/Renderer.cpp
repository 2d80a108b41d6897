/*
 * Renders an input file through the processor block by block into an audio writer and gathers the
 * figures that the JSON report prints. The container and bit depth are chosen from the output's
 * extension, and the writer works on a temporary file held by a PendingFile. Samples go to that
 * temporary while peaks, clipped samples and elapsed time collect in a RenderResult. Only commit()
 * puts the finished file under its final name, so a render that throws leaves the destination as
 * it was.
 */
#include "tools/render/Renderer.h"

#include "tools/render/Error.h"

#include "harness/Host.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

namespace delvox::render
{
// Told apart from other extensions only so that chooseOutputFormat can explain that the format is
// readable but not writable.
bool isOggVorbis (const juce::File& file) { return file.hasFileExtension ("ogg;oga"); }

bool isWritable (const juce::File& file) { return file.hasFileExtension ("wav;aif;aiff;flac"); }

OutputFormat chooseOutputFormat (const juce::File& output, int requestedBits)
{
    const auto extension = output.getFileExtension().toLowerCase();
    OutputFormat chosen;

    if (extension == ".wav")
        chosen = { std::make_unique<juce::WavAudioFormat>(), 32 };
    else if (extension == ".aif" || extension == ".aiff")
        chosen = { std::make_unique<juce::AiffAudioFormat>(), 24 };
    else if (extension == ".flac")
        chosen = { std::make_unique<juce::FlacAudioFormat>(), 24 };
    else if (isOggVorbis (output))
        throw Error (usageError, "OUTPUT " + quoted (output) + " would be Ogg Vorbis, which can be read but not written; "
                                     + "use .wav, .aif, .aiff or .flac");
    else
        throw Error (usageError, "cannot tell the format of OUTPUT " + quoted (output) + " from its extension "
                                     + quoted (extension) + "; use .wav, .aif, .aiff or .flac");

    if (requestedBits != 0)
    {
        // The depth is checked against the chosen container: 32 is accepted for .wav but refused
        // for .flac. Zero never gets here and keeps the default set above.
        if (! chosen.format->getPossibleBitDepths().contains (requestedBits))
            throw Error (usageError, "--bits " + juce::String (requestedBits) + " is not available for "
                                         + extension + " files; use 16 or 24, or write .wav for 32-bit float");
        chosen.bits = requestedBits;
    }

    return chosen;
}

namespace
{
float peakOf (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    float peak = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        peak = juce::jmax (peak, buffer.getMagnitude (channel, start, length));
    return peak;
}

// JSON has no infinity or NaN, so such a value is written as null.
juce::String jsonNumber (double value, const char* format)
{
    if (! std::isfinite (value))
        return "null";

    char text[64];
    std::snprintf (text, sizeof (text), format, value);
    return text;
}

// A peak of 0.5 gives -6.02. Silence gives log10 (0), which is minus infinity and so comes out as
// null.
juce::String decibels (float peak) { return jsonNumber (20.0 * std::log10 ((double) peak), "%.2f"); }

// Counts samples, not frames: a stereo frame that is over in both channels adds two. A sample at
// exactly 1.0 or -1.0 is not counted.
juce::int64 countBeyondFullScale (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    juce::int64 count = 0;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel, start);
        for (int i = 0; i < length; ++i)
            count += std::abs (samples[i]) > 1.0f ? 1 : 0;
    }
    return count;
}
// Why writing failed, from the file stream's status: ": No space left on device".
juce::String writeFailure (const juce::FileOutputStream* stream)
{
    // The writer reports only that it failed, so the reason comes from its file stream. Without a
    // stream, or with one that shows no error, a general hint stands in.
    if (stream == nullptr || stream->getStatus().wasOk())
        return " (is there room?)";
    return ": " + stream->getStatus().getErrorMessage();
}
} // namespace

RenderResult render (OrvanelDemoAudioProcessor& processor, const InputFile& input, juce::AudioFormatWriter& output,
                     const RenderSettings& settings)
{
    RenderResult result;
    result.frames = input.frames;
    result.declaredFrames = input.declaredFrames;
    result.sampleRate = input.reader->sampleRate;
    result.channels = (int) input.reader->numChannels;
    result.outputBits = output.getBitsPerSample();
    result.outputIsFloat = output.isFloatingPoint();

    const auto blockSize = settings.blockSize;
    if (! harness::prepare (processor, result.sampleRate, blockSize, result.channels, true))
        throw Error (fileError, "the processor does not accept " + juce::String (result.channels) + " channels");
    // Read after prepare, because a JUCE processor usually sets its latency while it is being
    // prepared.
    result.latency = processor.getLatencySamples();

    // Output frame n of the processor is file frame n - skip.
    const juce::int64 skip = settings.keepLatency ? 0 : result.latency;
    // The extra frames push the end of the audio out of the processor's delay. With 1000 frames, a
    // latency of 100 and blocks of 512, the total is 1100 and blocks start at 0, 512 and 1024.
    // They write 412, 512 and 76 frames, again 1000.
    const auto total = result.frames + skip;

    juce::AudioBuffer<float> buffer (result.channels, blockSize);
    const auto started = juce::Time::getMillisecondCounterHiRes();

    for (juce::int64 start = 0; start < total; start += blockSize)
    {
        // The buffer is processed in place, so it still holds the previous block's output.
        // Clearing it makes whatever lies past the end of the input silent.
        buffer.clear();

        // Limited as 64-bit before the cast, since the remaining length may not fit an int. Once
        // start is past the end of the input the difference is negative and becomes 0.
        const auto available = (int) juce::jlimit ((juce::int64) 0, (juce::int64) blockSize, result.frames - start);
        if (available > 0)
        {
            input.read (buffer, start, available);
            result.peakIn = juce::jmax (result.peakIn, peakOf (buffer, 0, available));
        }

        harness::process (processor, buffer, blockSize);

        // Trims the block to the part that belongs in the file, in the processor's output frames.
        // A block that lies wholly within the latency has end <= first and writes nothing.
        const auto first = juce::jmax (start, skip);
        const auto end = juce::jmin (start + blockSize, total);
        if (end > first)
        {
            const auto offset = (int) (first - start);
            const auto length = (int) (end - first);
            result.peakOut = juce::jmax (result.peakOut, peakOf (buffer, offset, length));
            // A float output keeps values beyond full scale, so only integer outputs can lose them
            // by clipping.
            if (! result.outputIsFloat)
                result.clippedSamples += countBeyondFullScale (buffer, offset, length);

            // The frame in the message has the skip taken off, so it is a position in the output
            // file.
            if (! output.writeFromAudioSampleBuffer (buffer, offset, length))
                throw Error (fileError, "cannot write " + settings.outputName + ": writing failed at frame "
                                            + juce::String (first - skip) + writeFailure (settings.outputStream));
        }

        // The last block usually reaches past the total, so the position is capped and the final
        // call reports exactly 1. The total is above zero whenever the loop runs.
        if (settings.progress)
            settings.progress ((double) juce::jmin (start + blockSize, total) / (double) total);
    }

    // The time spans the whole loop, with reading, writing and progress calls as well as the
    // processor.
    result.processingSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    processor.releaseResources();
    return result;
}

juce::String toJson (const RenderResult& result)
{
    const auto audioSeconds = result.audioSeconds();
    // An elapsed time of zero gives infinity, which jsonNumber turns into null.
    const auto factor = result.processingSeconds > 0.0 ? audioSeconds / result.processingSeconds
                                                       : std::numeric_limits<double>::infinity();

    return "{\"frames\":" + juce::String (result.frames)
         + ",\"sample_rate\":" + jsonNumber (result.sampleRate, "%g")
         + ",\"channels\":" + juce::String (result.channels)
         + ",\"latency\":" + juce::String (result.latency)
         + ",\"audio_seconds\":" + jsonNumber (audioSeconds, "%.6f")
         + ",\"processing_seconds\":" + jsonNumber (result.processingSeconds, "%.6f")
         + ",\"realtime_factor\":" + jsonNumber (factor, "%.2f")
         + ",\"peak_in_dbfs\":" + decibels (result.peakIn)
         + ",\"peak_out_dbfs\":" + decibels (result.peakOut)
         + ",\"clipped_samples\":" + juce::String (result.clippedSamples)
         + ",\"truncated\":" + (result.isTruncated() ? "true" : "false") + "}";
}

// For "song.wav" the temporary gets the prefix ".song.partial-" and the extension ".wav", in the
// folder of the destination.
PendingFile::PendingFile (const juce::File& destinationFile, const juce::String& what)
    : destination (destinationFile),
      temporary (destinationFile.getParentDirectory(), "." + destinationFile.getFileNameWithoutExtension() + ".partial-",
                 destinationFile.getFileExtension(), false, "cannot write " + what + " " + quoted (destinationFile))
{
}

// Call this only once the writer is finished, as Main does through finishOutput, because a JUCE
// writer may still complete its header when it is destroyed.
void PendingFile::commit()
{
    const auto& file = temporary.getFile();

    // rename() replaces the destination in one step.
    std::error_code error;
    std::filesystem::rename (file.getFullPathName().toStdString(), destination.getFullPathName().toStdString(), error);
    if (error)
        throw Error (fileError, "cannot write " + quoted (destination) + ": renaming " + quoted (file) + " onto it failed: "
                                    + error.message());
    // Released only after the rename succeeded; when it fails, the temporary stays in the care of
    // its owner, which removes it.
    temporary.release();
}

std::unique_ptr<juce::AudioFormatWriter> createWriter (const OutputFormat& format, PendingFile& file,
                                                       const juce::File& destination, double sampleRate, int channels)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file.getFile());
    if (stream->failedToOpen())
        throw Error (fileError, "cannot write OUTPUT " + quoted (destination) + ": "
                                    + stream->getStatus().getErrorMessage());

    // createWriterFor takes over the stream only when it succeeds. The unique_ptr therefore keeps
    // it until the null check has passed, and closes it if the format refuses these settings.
    std::unique_ptr<juce::AudioFormatWriter> writer (format.format->createWriterFor (
        stream.get(), sampleRate, (unsigned int) channels, format.bits, {}, 0));

    if (writer == nullptr)
        throw Error (fileError, "cannot write OUTPUT " + quoted (destination) + ": " + format.format->getFormatName()
                                    + " does not take " + juce::String (channels) + " channels at "
                                    + juce::String (sampleRate) + " Hz in " + juce::String (format.bits) + " bits");

    // The pointer is valid only while the writer lives, and render reads its status when a write
    // fails.
    file.stream = stream.release(); // now owned by the writer
    return writer;
}
} // namespace delvox::render
