/*
 * Opens the settings file so that a damaged, oversized or unwritable one neither stops the start
 * nor gets overwritten. The bytes go to one of three readers by their first four bytes, and each
 * gathers the key and value pairs it can and returns a problem sentence, empty on success. The
 * pairs are then reduced to distinct, acceptable ones within the limit. A file without problems is
 * handed to JUCE to load itself; otherwise it is moved aside, or left alone with saving turned
 * off, and the recovered pairs are set one by one. The notice tells the user which of these
 * happened.
 */
#include "app/SettingsFile.h"

#include "core/StateBlock.h"

#include <cstring>
#include <string>
#include <unordered_map>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <sys/stat.h>
#endif

namespace delvox::SettingsFile
{
namespace
{
// JUCE's marks for its binary forms, the first four bytes of the file.
constexpr char binaryMark[] = { 'P', 'R', 'O', 'P' };
constexpr char compressedMark[] = { 'C', 'P', 'R', 'P' };

// The keys that JUCE's standalone client and the application read.
const char* const applicationKeys[] = { "audioSetup", "filterState", "shouldMuteInput", "lastStateFile", "windowX", "windowY" };

// Whole mebibytes, rounded down: 1,572,864 bytes would read as 1 MiB.
const juce::String sizeText = juce::String ((int) (maximumBytes / 1024 / 1024)) + " MiB";

bool isApplicationKey (const juce::String& key)
{
    for (const auto* known : applicationKeys)
        if (key == known)
            return true;
    return false;
}

// The size is checked first, as a file may hold fewer than four bytes. The marks have no
// terminating zero, so they are compared as bytes, not as strings.
bool startsWith (const juce::MemoryBlock& bytes, const char (&mark)[4])
{
    return bytes.getSize() >= 4 && std::memcmp (bytes.getData(), mark, 4) == 0;
}

// The value of one <VALUE> element, as JUCE's reader takes it: the child element as one line, or
// the "val" attribute.
void addValue (const juce::XmlElement& element, std::vector<std::pair<juce::String, juce::String>>& values)
{
    const auto name = element.getStringAttribute ("name");
    if (name.isEmpty())
        return;
    if (const auto* child = element.getFirstChildElement())
        values.emplace_back (name, child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    else
        values.emplace_back (name, element.getStringAttribute ("val"));
}

// The complete <VALUE> elements of a text JUCE cannot parse whole, each checked and parsed on its
// own; one pass, as each search starts where the last one ended.
void recoverValues (const std::string& text, std::vector<std::pair<juce::String, juce::String>>& values)
{
    size_t position = 0;
    while ((position = text.find ("<VALUE", position)) != std::string::npos)
    {
        const auto start = position;
        // Past the six characters of "<VALUE". The next one must end the tag name, by a space,
        // '/', '>' or a control character from tab to carriage return, so "<VALUES" is passed
        // over.
        auto i = start + 6;
        if (i < text.size() && text[i] != ' ' && text[i] != '/' && text[i] != '>' && (text[i] < '\t' || text[i] > '\r'))
        {
            position = i;
            continue;
        }

        // The end of the start tag, past quoted attribute values.
        char quote = 0;
        for (; i < text.size(); ++i)
        {
            const auto c = text[i];
            if (quote != 0)
                quote = c == quote ? 0 : quote;
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>' || c == '<')
                break;
        }
        // The start tag never ends, in or out of quotes, so the search stops here with the values
        // found so far.
        if (i >= text.size())
            return;
        // A '<' outside quotes means this start tag was broken off. The search resumes at that
        // character, which may begin the next whole element.
        if (text[i] == '<')
        {
            position = i;
            continue;
        }

        auto end = i + 1;
        std::string closing;
        if (text[i - 1] != '/')
        {
            const auto close = text.find ("</VALUE>", i);
            if (close != std::string::npos)
                end = close + 8;
            else
            {
                // The text ends inside the last value: its child element may be whole.
                end = text.rfind ('>') + 1;
                closing = "</VALUE>";
            }
        }
        // Moved on before the checks below, so a refused element is skipped and the loop still
        // advances.
        position = end;

        const auto* element = text.data() + start;
        const auto length = (int) (end - start);
        // Checked for each element, so a bad byte costs only the value it stands in.
        if (! juce::CharPointer_UTF8::isValidString (element, length))
            continue;
        const auto elementText = juce::String::fromUTF8 (element, length) + closing;
        if (StateBlock::checkXml (elementText).isNotEmpty())
            continue;
        // An element closed by the code counts only if it has a child; otherwise its content was
        // lost, and an empty or partial value would be taken for the real one.
        if (const auto xml = juce::parseXML (elementText); xml != nullptr && xml->hasTagName ("VALUE")
                                                           && (closing.empty() || xml->getFirstChildElement() != nullptr))
            addValue (*xml, values);
    }
}

// Returns an empty string when the whole text parses under a PROPERTIES root. Any other outcome
// gives the reason and searches the raw bytes for single values, even those of a text that is not
// valid UTF-8.
juce::String readXml (const juce::MemoryBlock& bytes, std::vector<std::pair<juce::String, juce::String>>& values)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    // Of a file over the limit, the part within it is still searched for values. The cap also
    // bounds the lengths passed on as int.
    const auto size = juce::jmin (bytes.getSize(), maximumBytes);

    juce::String problem;
    if (bytes.getSize() > maximumBytes)
        problem = "it is larger than a settings file can be (" + sizeText + ")";
    else if (size == 0)
        problem = "it is empty";
    else if (! juce::CharPointer_UTF8::isValidString (data, (int) size))
        problem = "it is not text in UTF-8";
    else
    {
        const auto text = juce::String::fromUTF8 (data, (int) size);
        problem = StateBlock::checkXml (text);
        if (problem.isEmpty())
        {
            if (auto xml = juce::parseXML (text); xml != nullptr && xml->hasTagName ("PROPERTIES"))
            {
                for (auto* element : xml->getChildWithTagNameIterator ("VALUE"))
                    addValue (*element, values);
                return {};
            }
            problem = "its XML is damaged";
        }
    }

    recoverValues (std::string (data, size), values);
    return problem;
}

// JUCE's binary form: the number of values, then each key and value as UTF-8 ending in a zero byte.
juce::String readBinary (const juce::MemoryBlock& bytes, size_t offset,
                         std::vector<std::pair<juce::String, juce::String>>& values)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = juce::jmin (bytes.getSize(), maximumBytes);
    if (size < offset + 4)
        return "it ends before the number of its values";

    // The count comes from the file and is not used to reserve memory: one that is too large just
    // runs out of strings in the loop below.
    const auto count = (juce::int32) juce::ByteOrder::littleEndianInt (data + offset);
    if (count < 0)
        return "the number of its values is " + juce::String (count);

    const auto readString = [&] (size_t& at, juce::String& text)
    {
        const auto* start = data + at;
        // The search stays within the remaining bytes; at the very end that is none, which counts
        // as a missing string. With offset 4, the pair "a", "1" starts at 8, its value at 10, and
        // the next pair at 12.
        const auto* zero = static_cast<const char*> (std::memchr (start, 0, size - at));
        if (zero == nullptr)
            return false;
        text = juce::String::fromUTF8 (start, (int) (zero - start));
        at = (size_t) (zero - data) + 1;
        return true;
    };

    size_t at = offset + 4;
    for (juce::int32 i = 0; i < count; ++i)
    {
        juce::String key, value;
        // Pairs read before the cut stay in values. If the third of three breaks off in its value,
        // the message says it ends after 2 of its 3 values.
        if (! readString (at, key) || ! readString (at, value))
            return bytes.getSize() > maximumBytes ? "it is larger than a settings file can be (" + sizeText + ")"
                                                  : "it ends after " + juce::String (i) + " of its " + juce::String (count) + " values";
        if (key.isNotEmpty())
            values.emplace_back (key, value);
    }
    return bytes.getSize() > maximumBytes ? "it is larger than a settings file can be (" + sizeText + ")" : juce::String();
}

juce::String readCompressed (const juce::MemoryBlock& bytes, std::vector<std::pair<juce::String, juce::String>>& values)
{
    // The caller has matched the four-byte mark, so the subtraction cannot go below zero. The
    // stream reads from bytes without copying them, so they must outlive it.
    juce::MemoryInputStream compressed (juce::addBytesToPointer (bytes.getData(), 4),
                                        juce::jmin (bytes.getSize(), maximumBytes) - 4, false);
    juce::GZIPDecompressorInputStream inflating (compressed);
    juce::MemoryBlock expanded;
    juce::MemoryOutputStream out (expanded, false);
    // Stops a small file from expanding without bound. The one byte beyond the limit tells a
    // content that just fits from one that is too large.
    out.writeFromInputStream (inflating, (juce::int64) maximumBytes + 1);
    // Trims the block to what was written; without this its size could include spare room and the
    // checks on it would be wrong.
    out.flush();

    const auto problem = readBinary (expanded, 0, values);
    // Comes before the other reasons, because cutting the input at the limit is what would make
    // the inner reading fail. The values read up to there are kept all the same.
    if (bytes.getSize() > maximumBytes)
        return "it is larger than a settings file can be (" + sizeText + ")";
    if (expanded.getSize() > maximumBytes)
        return "its compressed form expands to more than a settings file can hold (" + sizeText + ")";
    return problem;
}

// Each key once, its last value as JUCE keeps it, in the order the keys first came; at most
// maximumValues of them, the application's own first; no value holding XML that is refused.
juce::String selectValues (std::vector<std::pair<juce::String, juce::String>>& values)
{
    std::unordered_map<std::string, size_t> indices;
    std::vector<std::pair<juce::String, juce::String>> distinct;
    juce::String problem;
    for (auto& [key, value] : values)
    {
        // Only values that start like XML are checked. A refused one is left out before the
        // duplicate step, so an earlier good value of the same key survives.
        if (const auto trimmed = value.trimStart(); trimmed.startsWithChar ('<'))
            if (const auto xmlProblem = StateBlock::checkXml (trimmed); xmlProblem.isNotEmpty())
            {
                problem = "its value \"" + key + "\" holds XML that cannot be read: " + xmlProblem;
                continue;
            }

        // An existing key keeps its index and place: a=1, b=2, a=3 becomes a=3, b=2. The key is
        // copied for the index before it is moved into the list.
        const auto [found, added] = indices.emplace (key.toStdString(), distinct.size());
        if (added)
            distinct.emplace_back (std::move (key), std::move (value));
        else
            distinct[found->second].second = std::move (value);
    }

    if ((int) distinct.size() > maximumValues)
    {
        problem = "it holds " + juce::String ((juce::int64) distinct.size()) + " values, more than a settings file can ("
                + juce::String (maximumValues) + ")";
        std::vector<std::pair<juce::String, juce::String>> kept;
        // Copied, not moved: the next loop still tests these keys, and an emptied one would pass
        // as a foreign key and be added again.
        for (const auto* key : applicationKeys)
            if (const auto found = indices.find (key); found != indices.end())
                kept.push_back (distinct[found->second]);
        // The others fill the remaining room in file order: with a limit of 10 and 3 application
        // keys present, the first 7 are kept.
        for (auto& pair : distinct)
            if ((int) kept.size() < maximumValues && ! isApplicationKey (pair.first))
                kept.push_back (std::move (pair));
        distinct = std::move (kept);
    }

    values = std::move (distinct);
    return problem;
}

// Tested before opening, as opening a named pipe to read could block the start. stat follows
// links, so a link to a regular file is accepted and a dangling one is not.
bool isRegularFile (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.existsAsFile();
#else
    struct stat info = {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
#endif
}

// A file the user made read-only (root may write it all the same), or, outside Windows, in a
// folder where no file can be replaced.
bool isReadOnly (const juce::File& file)
{
#if JUCE_WINDOWS
    const auto attributes = GetFileAttributesW (file.getFullPathName().toWideCharPointer());
    // The failure value has all its bits set, so without the first test a failed query would look
    // like a read-only file.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
#else
    struct stat info = {};
    // The mode bits are tested as well because write access is granted to root regardless: a file
    // of mode 0444 counts as read-only for root too.
    return ! file.hasWriteAccess() || ! file.getParentDirectory().hasWriteAccess()
        || (::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0);
#endif
}

// A path as short as the bar under the title can show: under the home folder (Linux, macOS) or
// the application data folder (Windows) as ~/... or %APPDATA%\...
juce::String shownPath (const juce::File& file)
{
#if JUCE_WINDOWS
    const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    const juce::String prefix = "%APPDATA%";
#else
    const auto base = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const juce::String prefix = "~";
#endif
    if (file.isAChildOf (base))
        return prefix + juce::File::getSeparatorString() + file.getRelativePathFrom (base);
    return file.getFullPathName();
}

// NAME.damaged, or NAME.damaged-2 and so on where an earlier one is kept.
juce::File placeAside (const juce::File& file)
{
    auto aside = file.getSiblingFile (file.getFileName() + ".damaged");
    // A dangling link does not count as existing, so links are tested separately to keep their
    // names from being reused. With .damaged and .damaged-2 taken, the result is .damaged-3.
    for (int n = 2; aside.exists() || aside.isSymbolicLink(); ++n)
        aside = file.getSiblingFile (file.getFileName() + ".damaged-" + juce::String (n));
    return aside;
}
} // namespace

Reading read (const juce::MemoryBlock& bytes)
{
    Reading reading;
    if (startsWith (bytes, compressedMark))
        reading.problem = readCompressed (bytes, reading.values);
    else if (startsWith (bytes, binaryMark))
        reading.problem = readBinary (bytes, 4, reading.values);
    else
        reading.problem = readXml (bytes, reading.values);

    // selectValues must run in either case, as it cleans the values in place. Only its sentence is
    // dropped when the reader already has a reason.
    if (const auto problem = selectValues (reading.values); reading.problem.isEmpty())
        reading.problem = problem;
    return reading;
}

Opening open (const juce::PropertiesFile::Options& options)
{
    const auto file = options.getDefaultFile();
    const auto path = shownPath (file);
    auto unwritten = options;
    // The options for each case where the file must stay untouched: changes live in memory until
    // the program ends.
    unwritten.doNotSave = true;

    Opening opening;
    // A dangling link is not a missing file; it goes on to the next check and gets a notice
    // instead of a fresh file.
    if (! file.exists() && ! file.isSymbolicLink())
    {
        opening.settings = std::make_unique<juce::PropertiesFile> (file, options);
        return opening;
    }

    if (! isRegularFile (file))
    {
        // An empty File gives JUCE nothing to load, so the settings start empty.
        opening.settings = std::make_unique<juce::PropertiesFile> (juce::File(), unwritten);
        opening.notice = "The settings file " + path + " is not a regular file: Delvox starts without it, and changes made now will not be kept.";
        return opening;
    }

    // Read by what it holds, at most one byte beyond the limit, not by the size the system reports.
    juce::MemoryBlock bytes;
    juce::FileInputStream in (file);
    if (! in.openedOk())
    {
        opening.settings = std::make_unique<juce::PropertiesFile> (juce::File(), unwritten);
        opening.notice = "The settings file " + path + " cannot be opened (" + in.getStatus().getErrorMessage()
                       + "): Delvox starts without it, and changes made now will not be kept.";
        return opening;
    }
    // The extra byte lets read see that the limit is passed.
    in.readIntoMemoryBlock (bytes, (ssize_t) maximumBytes + 1);

    const auto reading = read (bytes);
    const auto readOnly = isReadOnly (file);
    if (reading.problem.isEmpty())
    {
        // Within the limits: JUCE's reader takes it as it is.
        opening.settings = std::make_unique<juce::PropertiesFile> (file, readOnly ? unwritten : options);
        if (readOnly)
            opening.notice = "The settings file " + path + " is read-only: Delvox leaves it as it is, and changes made now will not be kept.";
        return opening;
    }

    juce::File aside;
    if (! readOnly)
    {
        // Moving the file frees its path, so the new settings start empty there and a later save
        // cannot overwrite the damaged original. An empty File afterwards means that nothing was
        // moved, whether the file is read-only or the move failed.
        aside = placeAside (file);
        if (! file.moveFileTo (aside))
            aside = juce::File();
    }

    if (aside != juce::File())
    {
        opening.settings = std::make_unique<juce::PropertiesFile> (file, options);
        opening.notice = "Delvox could not read all of its settings file (" + reading.problem + "): it is kept as "
                       + aside.getFileName() + " in " + shownPath (aside.getParentDirectory())
                       + ", and the values that could be read are used.";
    }
    else
    {
        opening.settings = std::make_unique<juce::PropertiesFile> (juce::File(), unwritten);
        opening.notice = "Delvox could not read all of its settings file " + path + " (" + reading.problem
                       + "), which is left as it is: the values that could be read are used, and changes made now will not be kept.";
    }

    // Reached only after a problem. Where saving is on, setting the values also marks the settings
    // as changed, so JUCE writes a new file in place of the one moved aside.
    for (const auto& [key, value] : reading.values)
        opening.settings->setValue (key, value);
    return opening;
}
} // namespace delvox::SettingsFile
