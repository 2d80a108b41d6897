#include "tools/render/Files.h"

#include "tools/render/Error.h"

#include "core/SavedStateFile.h"

#include <cstring>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace delvox::render
{
namespace
{
bool hasBytes (const juce::MemoryBlock& header, size_t offset, const char* text)
{
    return std::memcmp (static_cast<const char*> (header.getData()) + offset, text, std::strlen (text)) == 0;
}

juce::uint32 readLittleEndian32 (const juce::MemoryBlock& header, size_t offset)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (header.getData()) + offset);
}

// JUCE writes mono and stereo float WAV with the bare 16-byte fmt chunk of format 3, which strict
// readers (sox among them) warn about: non-PCM data asks for the WAVEFORMATEX form of the fmt chunk
// (with its extension size, 0 here) and a fact chunk holding the length. JUCE keeps 52 bytes of JUNK
// before the fmt chunk so that the header can grow in place; the longer fmt chunk, the fact chunk
// and a smaller JUNK fill the same 84 bytes, so the data stays where it is. (sox warns about the
// extensible form of float too.) Any other header (integer, RF64, another layout) is left as it is.
bool completeFloatWavHeader (const juce::File& file)
{
    constexpr size_t junkAt = 12, fmtAt = 72, dataAt = 96;
    juce::MemoryBlock header;
    {
        juce::FileInputStream in (file);
        if (in.failedToOpen() || in.readIntoMemoryBlock (header, (ssize_t) dataAt + 8) != dataAt + 8)
            return true;
    }

    const auto* bytes = static_cast<const juce::uint8*> (header.getData());
    const auto format = juce::ByteOrder::littleEndianShort (bytes + fmtAt + 8);
    if (! hasBytes (header, 0, "RIFF") || ! hasBytes (header, 8, "WAVE") || ! hasBytes (header, junkAt, "JUNK")
        || readLittleEndian32 (header, junkAt + 4) != 52 || ! hasBytes (header, fmtAt, "fmt ")
        || readLittleEndian32 (header, fmtAt + 4) != 16 || format != 3 || ! hasBytes (header, dataAt, "data"))
        return true;

    const auto channels = juce::ByteOrder::littleEndianShort (bytes + fmtAt + 10);
    const auto blockAlign = juce::ByteOrder::littleEndianShort (bytes + fmtAt + 20);
    if (channels == 0 || blockAlign == 0)
        return true;

    juce::MemoryOutputStream complete;
    complete.write ("fmt ", 4);
    complete.writeInt (18);
    complete.write (bytes + fmtAt + 8, 16); // format 3, channels, rate, bytes per second, block align, bits
    complete.writeShort (0);                // no further extension
    complete.write ("fact", 4);
    complete.writeInt (4);
    complete.writeInt ((int) (readLittleEndian32 (header, dataAt + 4) / blockAlign)); // frames
    const auto junkSize = (int) (dataAt - junkAt) - (int) complete.getDataSize() - 8;
    complete.write ("JUNK", 4);
    complete.writeInt (junkSize);
    complete.writeRepeatedByte (0, (size_t) junkSize);

    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! out.setPosition ((juce::int64) junkAt) || ! out.write (complete.getData(), complete.getDataSize()))
        return false;

    out.flush();
    return out.getStatus().wasOk();
}
} // namespace

std::optional<FileIdentity> identify (const juce::File& file)
{
#if JUCE_WINDOWS
    if (const auto id = file.getFileIdentifier(); id != 0)
        return FileIdentity { 0, id };
#else
    struct stat status
    {};
    if (stat (file.getFullPathName().toRawUTF8(), &status) == 0)
        return FileIdentity { (juce::uint64) status.st_dev, (juce::uint64) status.st_ino };
#endif
    return std::nullopt;
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;
    const auto first = identify (a);
    return first && first == identify (b);
}

void refuseToReplace (const juce::File& file, bool force, const juce::String& what)
{
    if (file.isDirectory())
        throw Error (fileError, what + " " + quoted (file) + " is a folder");

    if (const auto kind = SavedStateFile::describeIfNotRegular (file); kind.isNotEmpty())
        throw Error (fileError, what + " " + quoted (file) + " is " + kind + "; only a regular file is replaced");

    if (file.exists() && ! force)
        throw Error (fileError, what + " " + quoted (file) + " exists; use --force to replace it");
}

void finishOutput (std::unique_ptr<juce::AudioFormatWriter> writer, PendingFile& file, const juce::File& destination,
                   const RenderResult& result)
{
    auto fail = [&destination] (const juce::String& why)
    { throw Error (fileError, "cannot write OUTPUT " + quoted (destination) + ": " + why); };

    // The writer buffers: what it could not write shows in the stream's status once flushed.
    juce::String streamFailure;
    if (file.stream != nullptr)
    {
        file.stream->flush();
        streamFailure = file.stream->getStatus().getErrorMessage();
    }
    writer.reset();
    file.stream = nullptr;
    if (streamFailure.isNotEmpty())
        fail (streamFailure);

    if (result.outputIsFloat && destination.hasFileExtension ("wav") && ! completeFloatWavHeader (file.getFile()))
        fail ("completing its header failed");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file.getFile()));
    if (reader == nullptr || reader->lengthInSamples != result.frames || (int) reader->numChannels != result.channels)
        fail ("the file written is incomplete");
}
} // namespace delvox::render
