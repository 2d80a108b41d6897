#include "tools/render/Streams.h"

#include "tools/render/Error.h"
#include "tools/render/Input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#if JUCE_WINDOWS
 #include <fcntl.h>
 #include <io.h>
#endif

namespace delvox::render
{
namespace
{
constexpr size_t blockBytes = 1 << 16;

juce::uint32 readLittleEndian32 (juce::FileInputStream& in) { return (juce::uint32) in.readInt(); }

// Sets a WAV's RIFF and data sizes to what the file holds when they claim more (or nothing). Only
// for the plain RIFF layout with the data chunk last, as streaming writers make it.
void setWavLengths (const juce::File& file)
{
    const auto size = file.getSize();
    juce::int64 dataSizeAt = -1, dataStart = 0;
    juce::uint32 declared = 0;
    {
        juce::FileInputStream in (file);
        char id[4] = {};
        if (in.failedToOpen() || in.read (id, 4) != 4 || std::memcmp (id, "RIFF", 4) != 0)
            return;
        in.setPosition (12);
        while (in.getPosition() + 8 <= size)
        {
            if (in.read (id, 4) != 4)
                return;
            const auto at = in.getPosition();
            const auto chunkSize = readLittleEndian32 (in);
            if (std::memcmp (id, "data", 4) == 0)
            {
                dataSizeAt = at;
                dataStart = at + 4;
                declared = chunkSize;
                break;
            }
            in.setPosition (at + 4 + chunkSize + (chunkSize & 1));
        }
    }

    const auto present = size - dataStart;
    if (dataSizeAt < 0 || (declared != 0 && (juce::int64) declared <= present) || present > 0xffffffffLL - dataStart)
        return;

    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return;
    out.setPosition (4);
    out.writeInt ((int) (juce::uint32) (size - 8));
    out.setPosition (dataSizeAt);
    out.writeInt ((int) (juce::uint32) present);
}

// Sets a FLAC's total length in its STREAMINFO block, which a streaming encoder leaves at 0
// ("unknown"), to the frames that decode.
void setFlacLength (const juce::File& file)
{
    constexpr juce::int64 fieldsAt = 18; // "fLaC", the block header, then 10 bytes before the rate
    juce::uint8 fields[8] = {};
    {
        juce::FileInputStream in (file);
        char id[4] = {};
        if (in.failedToOpen() || in.read (id, 4) != 4 || std::memcmp (id, "fLaC", 4) != 0 || ! in.setPosition (fieldsAt)
            || in.read (fields, 8) != 8)
            return;
    }

    // Rate (20 bits), channels (3), bits (5), then the length in 36 bits.
    juce::uint64 packed = 0;
    for (auto byte : fields)
        packed = (packed << 8) | byte;
    if ((packed & 0xfffffffffULL) != 0)
        return;

    const auto channels = (unsigned int) ((packed >> 41) & 7) + 1;
    const auto frames = (juce::uint64) countFlacFrames (file, channels);
    packed |= frames & 0xfffffffffULL;
    for (int i = 7; i >= 0; --i, packed >>= 8)
        fields[i] = (juce::uint8) (packed & 0xff);

    juce::FileOutputStream out (file);
    if (out.openedOk() && out.setPosition (fieldsAt))
        out.write (fields, 8);
}

// The standard stream a path names (/dev/stdin, /dev/fd/1, /proc/self/fd/2, ...): 0, 1 or 2, else
// -1. Such a stream is used as it is open: opening it again by name needs the right to open what
// is behind it, which another user's pipe does not give (sudo, a shell of another user).
int standardStreamOf (const juce::File& file)
{
    const auto path = file.getFullPathName();
    const juce::StringArray names[] = { { "/dev/stdin", "/dev/fd/0", "/proc/self/fd/0" },
                                        { "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1" },
                                        { "/dev/stderr", "/dev/fd/2", "/proc/self/fd/2" } };
    for (int stream = 0; stream < 3; ++stream)
        if (names[stream].contains (path))
            return stream;
    return -1;
}

juce::String streamName (const juce::File& source)
{
    return source == juce::File() ? juce::String ("standard input") : "INPUT " + quoted (source);
}

std::FILE* openStandard (bool output)
{
#if JUCE_WINDOWS
    _setmode (_fileno (output ? stdout : stdin), _O_BINARY);
#endif
    return output ? stdout : stdin;
}
} // namespace

bool isStream (const juce::File& file)
{
    // /dev/stdin and /dev/stdout also when the shell has sent them to a file.
    if (file.getFullPathName().startsWith ("/dev/"))
        return file.exists();

    std::error_code error;
    const auto status = std::filesystem::status (file.getFullPathName().toStdString(), error);
    return ! error && std::filesystem::exists (status) && ! std::filesystem::is_regular_file (status)
        && ! std::filesystem::is_directory (status);
}

SpooledInput::SpooledInput (const juce::File& source)
    : copy (temporaryFolder(), "delvox-render-input-", {}, true, "cannot read " + streamName (source))
{
    const auto name = streamName (source);
    const auto standard = source == juce::File() ? 0 : standardStreamOf (source);
    auto* in = standard == 0 ? openStandard (false) : std::fopen (source.getFullPathName().toRawUTF8(), "rb");
    if (in == nullptr)
        throw Error (fileError, "cannot read " + name + ": " + juce::String (std::strerror (errno)));

    bool copied = false;
    juce::String spoolFailure;
    {
        juce::FileOutputStream out (copy.getFile());
        std::vector<char> block (blockBytes);
        copied = out.openedOk();
        while (copied)
        {
            const auto got = std::fread (block.data(), 1, block.size(), in);
            if (got > 0)
                copied = out.write (block.data(), got);
            if (got < block.size())
                break;
        }
        copied = copied && ! std::ferror (in);
        out.flush();
        spoolFailure = out.getStatus().getErrorMessage();
        copied = copied && out.getStatus().wasOk();
    }
    if (in != stdin)
        std::fclose (in);

    if (! copied)
        throw Error (fileError, "cannot read " + name + " into a temporary file in " + quoted (copy.getFile().getParentDirectory())
                                    + (spoolFailure.isNotEmpty() ? ": " + spoolFailure : juce::String (" (is there room?)")));
    if (copy.getFile().getSize() == 0)
        throw Error (fileError, name + " is empty: no audio came through it");

    setWavLengths (copy.getFile());
    setFlacLength (copy.getFile());
}

void sendToStream (const juce::File& rendered, const juce::File& target)
{
    const auto name = target == juce::File() ? juce::String ("standard output") : "OUTPUT " + quoted (target);
    const auto standard = target == juce::File() ? 1 : standardStreamOf (target);
    auto* out = standard == 1 ? openStandard (true) : standard == 2 ? stderr
                                                                    : std::fopen (target.getFullPathName().toRawUTF8(), "wb");
    if (out == nullptr)
        throw Error (fileError, "cannot write " + name + ": " + juce::String (std::strerror (errno)));

    juce::FileInputStream in (rendered);
    std::vector<char> block (blockBytes);
    bool written = in.openedOk();
    while (written && ! in.isExhausted())
    {
        const auto got = in.read (block.data(), (int) block.size());
        written = got > 0 && std::fwrite (block.data(), 1, (size_t) got, out) == (size_t) got;
    }
    written = std::fflush (out) == 0 && written;
    if (out != stdout && out != stderr)
        written = std::fclose (out) == 0 && written;

    if (! written)
        throw Error (fileError, "cannot write " + name + (target == juce::File() ? ": the reader went away" : juce::String()));
}
} // namespace delvox::render
