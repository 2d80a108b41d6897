#include "tools/render/Input.h"

#include "tools/render/Error.h"

#include <cstdio>
#include <optional>

#if JUCE_USE_FLAC
 #include <FLAC/stream_decoder.h>
#endif

namespace delvox::render
{
namespace
{
// For formats whose samples lie uncompressed after the header (WAV, AIFF): how much of the
// declared data is in the file. A memory map of the data is clipped to the end of the file, which
// gives the frames present in the reader's own reading of the header; a map of nothing fails.
std::optional<juce::int64> framesPresent (juce::AudioFormat& format, const juce::File& file)
{
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format.createMemoryMappedReader (file));
    if (mapped == nullptr)
        return std::nullopt;

    return mapped->mapEntireFile() ? mapped->getMappedSection().getEnd() : 0;
}

#if JUCE_USE_FLAC
// The frames that decode, and the first fault met on the way.
struct FlacScan
{
    unsigned int channels = 0;
    juce::int64 decoded = 0;
    juce::String fault;
    juce::int64 faultAt = 0;
    bool faultIsDamage = false; // a fault that no cut could cause

    void noteFault (const juce::String& what, bool isDamage = false)
    {
        if (fault.isEmpty())
        {
            fault = what;
            faultAt = decoded;
        }
        faultIsDamage |= isDamage;
    }
};

FLAC__StreamDecoderWriteStatus scanFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const*,
                                          void* client)
{
    auto& scan = *static_cast<FlacScan*> (client);
    if (frame->header.channels != scan.channels)
    {
        scan.noteFault ("a frame holds " + juce::String (frame->header.channels) + " channel(s) where the header declares "
                            + juce::String (scan.channels),
                        true);
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }

    scan.decoded += frame->header.blocksize;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void scanError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client)
{
    auto& scan = *static_cast<FlacScan*> (client);
    // Not a switch: the list of statuses grows with libFLAC's versions.
    if (status == FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH)
        scan.noteFault ("a FLAC frame fails its checksum");
    else if (status == FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER)
        scan.noteFault ("a FLAC frame header is damaged");
    else if (status == FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC)
        scan.noteFault ("the FLAC frames lose their sync");
    else
        scan.noteFault ("the FLAC stream cannot be decoded");
}

// Decodes the whole file: JUCE's FLAC reader turns a frame that fails to decode into silence and
// stops silently where the file ends, so the tool decodes it once on its own to know.
FlacScan scanFlac (const juce::File& file, unsigned int channels)
{
    FlacScan scan;
    scan.channels = channels;

    std::unique_ptr<FLAC__StreamDecoder, decltype (&FLAC__stream_decoder_delete)> decoder (FLAC__stream_decoder_new(),
                                                                                           &FLAC__stream_decoder_delete);
    if (decoder == nullptr
        || FLAC__stream_decoder_init_file (decoder.get(), file.getFullPathName().toRawUTF8(), scanFrame, nullptr, scanError, &scan)
               != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    {
        scan.noteFault ("the FLAC decoder cannot open it", true);
        return scan;
    }

    // A file cut short ends the stream; a read error or a frame refused above aborts it.
    FLAC__stream_decoder_process_until_end_of_stream (decoder.get());
    if (FLAC__stream_decoder_get_state (decoder.get()) != FLAC__STREAM_DECODER_END_OF_STREAM)
        scan.noteFault ("the FLAC stream cannot be read to its end", true);

    FLAC__stream_decoder_finish (decoder.get());
    return scan;
}
#endif

// WAV and AIFF keep the channel count in 16 bits, which JUCE's readers take as signed: 65535
// arrives as 4294967295.
unsigned int channelsAsRead (unsigned int numChannels) { return numChannels > 0xffff ? numChannels & 0xffff : numChannels; }

juce::AudioFormat* formatOf (juce::AudioFormatManager& formats, const juce::AudioFormatReader& reader)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        if (formats.getKnownFormat (i)->getFormatName() == reader.getFormatName())
            return formats.getKnownFormat (i);
    return nullptr;
}

// Sets frames to the audio the file holds. Throws Error for a file damaged before its end.
void findFramesPresent (juce::AudioFormatManager& formats, InputFile& input)
{
    auto& reader = *input.reader;
    input.frames = input.declaredFrames = reader.lengthInSamples;

    auto* format = formatOf (formats, reader);
    if (format == nullptr || input.declaredFrames == 0)
        return;

    if (const auto present = framesPresent (*format, input.file))
    {
        input.frames = juce::jlimit ((juce::int64) 0, input.declaredFrames, *present);
        return;
    }

#if JUCE_USE_FLAC
    if (dynamic_cast<juce::FlacAudioFormat*> (format) != nullptr)
    {
        const auto scan = scanFlac (input.file, reader.numChannels);

        // Audio that decodes after a fault is damaged in the middle. A fault that ends the decoding
        // is where the file was cut (libFLAC loses sync in a frame cut short), or trailing data
        // such as a tag when it comes after the declared end.
        if (scan.fault.isNotEmpty() && (scan.faultIsDamage || scan.decoded > scan.faultAt))
            throw Error (fileError, "cannot read " + input.name + ": it is damaged after "
                                        + describeLength (scan.faultAt, reader.sampleRate) + ": " + scan.fault);

        input.frames = juce::jmin (input.declaredFrames, scan.decoded);
    }
#endif
}
} // namespace

juce::int64 countFlacFrames (const juce::File& file, unsigned int channels)
{
#if JUCE_USE_FLAC
    return scanFlac (file, channels).decoded;
#else
    juce::ignoreUnused (file, channels);
    return 0;
#endif
}

void InputFile::read (juce::AudioBuffer<float>& buffer, juce::int64 start, int length) const
{
    if (! reader->read (&buffer, 0, length, start, true, true) || (stream != nullptr && stream->getStatus().failed()))
        throw Error (fileError, "cannot read " + name + " at frame " + juce::String (start)
                                    + (stream != nullptr && stream->getStatus().failed() ? ": " + stream->getStatus().getErrorMessage()
                                                                                         : juce::String()));
}

InputFile openInput (juce::AudioFormatManager& formats, const juce::File& input, const juce::String& givenName)
{
    const auto name = givenName.isNotEmpty() ? givenName : "INPUT " + quoted (input);
    if (input.isDirectory())
        throw Error (fileError, "cannot read " + name + ": it is a folder");

    if (! input.existsAsFile())
        throw Error (fileError, "cannot read " + name + ": no such file");

    auto stream = std::make_unique<juce::FileInputStream> (input);
    if (stream->failedToOpen())
        throw Error (fileError, "cannot read " + name + ": " + stream->getStatus().getErrorMessage());

    InputFile opened;
    opened.file = input;
    opened.name = name;
    opened.stream = stream.get();
    opened.reader.reset (formats.createReaderFor (std::move (stream)));

    if (opened.reader == nullptr)
        throw Error (fileError, "cannot read " + name
                                    + ": not a WAV, AIFF, FLAC or Ogg Vorbis file, or damaged");

    const auto& reader = *opened.reader;
    if (reader.numChannels != 1 && reader.numChannels != 2)
        throw Error (fileError, name + " has " + juce::String (channelsAsRead (reader.numChannels))
                                    + " channels; only mono and stereo files can be processed");

    if (reader.sampleRate <= 0.0 || reader.lengthInSamples < 0)
        throw Error (fileError, "cannot read " + name + ": its header is damaged");

    findFramesPresent (formats, opened);

    if (opened.frames == 0 && opened.declaredFrames > 0)
        throw Error (fileError, name + " holds no audio: its header declares "
                                    + describeLength (opened.declaredFrames, reader.sampleRate)
                                    + " but the file ends before the first frame");

    return opened;
}

juce::String describeLength (juce::int64 frames, double sampleRate)
{
    char seconds[32];
    std::snprintf (seconds, sizeof (seconds), "%.3f s", sampleRate > 0.0 ? (double) frames / sampleRate : 0.0);
    return juce::String (seconds) + " (" + juce::String (frames) + (frames == 1 ? " frame)" : " frames)");
}
} // namespace delvox::render
