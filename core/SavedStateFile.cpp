/*
 * Reads and writes state files, reporting failure as a line of text instead of throwing. Reading
 * goes from the kind of path to opening, size, stream errors and the block's content, and the
 * first check that fails supplies the message. Writing fills a temporary file and renames it over
 * the target. Both begin by refusing a path that names something other than a regular file.
 */
#include "core/SavedStateFile.h"

#include "core/StateBlock.h"

namespace
{
juce::String quotedName (const juce::File& file) { return "'" + file.getFullPathName() + "'"; }
} // namespace

juce::String SavedStateFile::describeIfNotRegular (const juce::File& file)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const auto status = fs::status (toFilesystemPath (file), error);
    const auto type = status.type();
    // A status that cannot be read gives no description here, so the caller goes on and its own
    // later steps report the error.
    if (error || type == fs::file_type::regular || type == fs::file_type::not_found || type == fs::file_type::none)
        return {};
    if (type == fs::file_type::directory)
        return "a folder";
    if (type == fs::file_type::block || type == fs::file_type::character)
        return "a device";
    if (type == fs::file_type::fifo)
        return "a FIFO";
    if (type == fs::file_type::socket)
        return "a socket";
    return "no regular file";
}

SavedStateFile SavedStateFile::read (const juce::File& file, const juce::String& rootTag)
{
    SavedStateFile result;
    const auto name = quotedName (file);

    // Refused before opening: a FIFO would wait for a writer, a device would never end.
    if (const auto kind = describeIfNotRegular (file); kind.isNotEmpty())
        result.problem = "cannot read state file " + name + ": it is " + kind + ", not a file";
    else if (! file.existsAsFile())
        result.problem = "cannot read state file " + name + ": no such file";

    if (result.problem.isEmpty())
    {
        juce::FileInputStream in (file);
        // The read happens on the way through this chain, in the third condition. A 2 MiB file
        // stops after 1048577 bytes and is refused for size, while one of exactly 1048576 goes on
        // to the block check. The parsed XML is dropped; the caller gets the raw bytes.
        if (in.failedToOpen())
            result.problem = "cannot read state file " + name + ": " + in.getStatus().getErrorMessage();
        else if (in.readIntoMemoryBlock (result.block, (ssize_t) largestSize + 1); (juce::int64) result.block.getSize() > largestSize)
            result.problem = "state file " + name + " is damaged: at more than " + juce::String (largestSize)
                           + " bytes it is far too large for a saved state";
        else if (in.getStatus().failed())
            result.problem = "cannot read state file " + name + ": " + in.getStatus().getErrorMessage();
        else if (const auto reading = StateBlock::read (result.block.getData(), result.block.getSize(), rootTag); reading.xml == nullptr)
            result.problem = "state file " + name + " is damaged: " + reading.problem;
    }

    // Keeps block and problem exclusive: bytes that failed a check never reach the caller.
    if (result.problem.isNotEmpty())
        result.block.reset();
    return result;
}

juce::String SavedStateFile::write (const juce::File& target, const juce::MemoryBlock& bytes, const juce::File& temporary)
{
    const auto failure = "cannot write state file " + quotedName (target) + ": ";
    if (const auto kind = describeIfNotRegular (target); kind.isNotEmpty())
        return failure + "it is " + kind + "; only a regular file is replaced";

    // This must live until after the rename, because its destructor deletes the temporary file. It
    // stays empty when the caller supplied one.
    std::optional<juce::TemporaryFile> ownTemporary;
    if (temporary == juce::File())
        ownTemporary.emplace (target, juce::TemporaryFile::useHiddenFile);
    const auto& written = ownTemporary ? ownTemporary->getFile() : temporary;

    {
        // The inner scope closes the stream before the rename, since Windows does not normally
        // rename a file that is still open.
        juce::FileOutputStream out (written);
        if (out.failedToOpen())
            return failure + "cannot make a file beside it: " + out.getStatus().getErrorMessage();

        // flush() syncs the file to the disk, so a full disk shows here and not after the rename.
        out.setPosition (0);
        // JUCE opens an existing file at its end. Without the rewind and this cut, old content in
        // a caller's temporary would remain in the saved state.
        out.truncate();
        out.write (bytes.getData(), bytes.getSize());
        out.flush();
        if (out.getStatus().failed())
        {
            const auto why = out.getStatus().getErrorMessage();
            written.deleteFile();
            return failure + why;
        }
    }

    std::error_code error;
    std::filesystem::rename (toFilesystemPath (written), toFilesystemPath (target), error);
    if (error)
    {
        written.deleteFile();
        return failure + juce::String (error.message());
    }
    return {};
}
