/*
 * Turns the raw arguments into a checked Options value, or throws Error with usageError and a
 * message naming what was wrong. An argument's bytes are first proved to be UTF-8 by
 * fromCommandLine; parseCommandLine then works on the resulting strings in two passes. Its loop
 * sorts arguments into options and file names, validating each value as it is met. The checks on
 * combinations wait until the loop has ended, because -o or --save-state may follow the file names
 * whose meaning they change. Nothing here opens an audio file.
 */
#include "tools/render/CommandLine.h"

#include "tools/render/Error.h"
#include "tools/render/Presets.h"

#include <cstring>

namespace delvox::render
{
namespace
{
// A cursor over the arguments that parseCommandLine's loop shares with valueFor. An argument taken
// as a value is consumed, so the loop does not see it again as an option or a file name, even when
// it starts with a dash.
class ArgumentReader
{
public:
    explicit ArgumentReader (const juce::StringArray& argumentsToRead) : arguments (argumentsToRead) {}

    bool finished() const { return index >= arguments.size(); }
    // Call it after finished() has returned false; each call moves on by one.
    juce::String next() { return arguments[index++]; }

    // The value of an option: "--name=value", "-nvalue", or the argument after "--name" or "-n".
    juce::String valueFor (const juce::String& option, const juce::String& inlineValue, bool hasInlineValue)
    {
        // An inline value counts even when it is empty: "--preset=" yields an empty string and
        // leaves the next argument alone.
        if (hasInlineValue)
            return inlineValue;

        if (finished())
            throw Error (usageError, "option " + option + " needs a value");

        return next();
    }

private:
    // A reference, not a copy: the array must outlive the reader.
    const juce::StringArray& arguments;
    int index = 0;
};

// A whole number from 1 to maximum, or 0.
int wholeNumber (const juce::String& text, int maximum)
{
    const auto trimmed = text.trim();
    // Signs and decimal points fail the digit test. Nine digits reach at most 999999999, which
    // fits a 32-bit int. Leading zeros count towards the length, so "0000000512" is refused.
    if (! trimmed.containsOnly ("0123456789") || trimmed.isEmpty() || trimmed.length() > 9) // beyond int
        return 0;

    const auto value = trimmed.getIntValue();
    // 0 can stand for failure because the accepted range starts at 1, which lets callers test the
    // result directly in an if.
    return value >= 1 && value <= maximum ? value : 0;
}

int parseBlockSize (const juce::String& text)
{
    // 65536 passes; 65537 and 0 both come back as 0 and reach the throw.
    if (const auto value = wholeNumber (text, maximumBlockSize))
        return value;

    throw Error (usageError, "block size " + quoted (text) + " is not a whole number from 1 to "
                                 + juce::String (maximumBlockSize));
}

int parseBits (const juce::String& text)
{
    // The text is compared, not its numeric value, so " 24 " is accepted while "024" and "24.0"
    // are not.
    for (const int bits : { 16, 24, 32 })
        if (text.trim() == juce::String (bits))
            return bits;

    throw Error (usageError, "--bits " + quoted (text) + " is not 16, 24 or 32");
}

// Never returns 0, so options.jobs == 0 reliably means that -j was not given; parseCommandLine
// depends on this when it refuses --jobs without -o.
int parseJobs (const juce::String& text)
{
    if (const auto value = wholeNumber (text, maximumJobs))
        return value;

    throw Error (usageError, "--jobs " + quoted (text) + " is not a whole number from 1 to " + juce::String (maximumJobs));
}

juce::String parseFormat (const juce::String& text)
{
    // ".WAV" becomes "wav". The dot must go, since the standard output name built in
    // parseCommandLine puts its own dot before the format.
    const auto format = text.trim().trimCharactersAtStart (".").toLowerCase();
    if (juce::StringArray { "wav", "aif", "aiff", "flac" }.contains (format))
        return format;

    throw Error (usageError, "--format " + quoted (text) + " is not wav, aif, aiff or flac");
}

ParameterSetting parseParameterSetting (const juce::String& text)
{
    // The first '=' splits, so the value may contain more of them. "PRE-GAIN=3" splits at index 8
    // into "PRE-GAIN" and "3".
    const auto equals = text.indexOfChar ('=');
    // Covers both a missing '=' (-1) and one with nothing before it (0). An empty value gets
    // through here.
    if (equals <= 0)
        throw Error (usageError, "--param expects ID=VALUE, not " + quoted (text));

    return { text.substring (0, equals).trim(), text.substring (equals + 1).trim() };
}
// The offset of the first byte that is not part of well-formed UTF-8 (no overlong forms, no
// surrogates, nothing past U+10FFFF), or -1.
int firstInvalidUtf8 (const juce::uint8* text, int length)
{
    // Each turn checks one whole character and then steps over it, so i is at the start of a
    // character whenever it is returned.
    for (int i = 0; i < length;)
    {
        const auto lead = text[i];
        // The number of bytes that must follow the lead. 0x80 to 0xbf can only continue a
        // character, 0xc0 and 0xc1 could only start overlong forms, and 0xf5 upwards would pass
        // U+10FFFF, so these give -1.
        const int extra = lead < 0x80 ? 0 : lead >= 0xc2 && lead <= 0xdf ? 1
                                      : lead >= 0xe0 && lead <= 0xef     ? 2
                                      : lead >= 0xf0 && lead <= 0xf4     ? 3
                                                                         : -1;
        // A character cut off by the end of the text is reported at its lead byte. This test also
        // keeps the loop below from reading past length.
        if (extra < 0 || i + extra >= length)
            return i;

        // The mask keeps the lead's payload bits: 0x1f, 0x0f or 0x07 for 1, 2 or 3 following
        // bytes. For e2 82 ac, 0xe2 gives 2, then 0x82, then 0x20ac, the euro sign.
        juce::uint32 value = extra == 0 ? lead : (juce::uint32) (lead & (0x3f >> extra));
        for (int k = 1; k <= extra; ++k)
        {
            if ((text[i + k] & 0xc0) != 0x80)
                return i;
            value = (value << 6) | (text[i + k] & 0x3f);
        }
        const juce::uint32 smallest[] = { 0, 0x80, 0x800, 0x10000 };
        // Some bad sequences have acceptable lead bytes and are caught only by their value: e0 80
        // 80 gives 0, below 0x800; ed a0 80 gives the surrogate 0xd800; f4 90 80 80 gives
        // 0x110000.
        if (value < smallest[extra] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return i;
        i += extra + 1;
    }
    return -1;
}
} // namespace

// Valid text returns early. The rest of the function builds a readable form of the bad argument
// and ends in the throw. The argument must be a null-terminated string, since its length comes
// from strlen.
juce::String fromCommandLine (const char* argument, int position)
{
    const auto* bytes = reinterpret_cast<const juce::uint8*> (argument);
    const auto length = (int) std::strlen (argument);
    const auto bad = firstInvalidUtf8 (bytes, length);
    if (bad < 0)
        return juce::String::fromUTF8 (argument, length);

    // Shown with each byte that is not part of a UTF-8 character as \\xNN.
    juce::String shown;
    for (int i = 0; i < length;)
    {
        // Takes the byte at i with up to three continuation bytes after it, the longest a UTF-8
        // character can be.
        int end = i + 1;
        while (end < length && end < i + 4 && (bytes[end] & 0xc0) == 0x80)
            ++end;
        // Shortens the run until it is valid. For 'A' followed by a stray 0x80, both bytes fail
        // together, then 'A' alone passes and 0x80 is left for the next turn. If nothing passes,
        // end drops to i.
        for (; end > i; --end)
            if (firstInvalidUtf8 (bytes + i, end - i) < 0)
                break;

        if (end > i)
            shown += juce::String::fromUTF8 (argument + i, end - i);
        else
            shown += "\\x" + juce::String::toHexString ((int) bytes[i]).paddedLeft ('0', 2);
        // When no byte was valid, end equals i; stepping at least one byte keeps the loop from
        // standing still.
        i = juce::jmax (end, i + 1);
    }

    // The byte position is counted from 1: the bytes 63 61 66 e9 are shown as caf\xe9, with byte 4
    // being 0xe9.
    throw Error (usageError, "argument " + juce::String (position) + ", " + quoted (shown) + ", is not UTF-8 (byte "
                                 + juce::String (bad + 1) + " is 0x" + juce::String::toHexString ((int) bytes[bad]).paddedLeft ('0', 2)
                                 + "): delvox-render takes file names in UTF-8 only; rename the file, or link to it under a UTF-8 name");
}

// Options and file names may come in any order. A bad value or unknown option throws as soon as it
// is read, even if --help is also present, because the help flag is looked at after the loop.
Options parseCommandLine (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    Options options;
    juce::StringArray files;
    ArgumentReader reader (arguments);
    bool optionsEnded = false;

    // Resolves against the given folder rather than the process's current one. An absolute path
    // stays as it is.
    auto toFile = [&workingDirectory] (const juce::String& path)
    {
        if (path.isEmpty())
            throw Error (usageError, "an empty file name was given");

        return workingDirectory.getChildFile (path);
    };

    while (! reader.finished())
    {
        const auto argument = reader.next();

        // A lone "-" is a file name here, standing for a standard stream. Names are kept as plain
        // text until it is known whether -o was given.
        if (optionsEnded || argument == "-" || ! argument.startsWithChar ('-'))
        {
            files.add (argument);
            continue;
        }

        // Only the first "--" ends the options; a later one is caught by the test above and
        // becomes a file name.
        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }

        const bool isLong = argument.startsWith ("--");
        // A short option that takes a value takes it attached too, as getopt does: -pPRE-GAIN=3.
        const bool hasAttachedValue = ! isLong && argument.length() > 2
                                   && juce::StringArray { "-p", "-s", "-b", "-o", "-j" }.contains (argument.substring (0, 2));
        // A long option splits at its first '=', so "--param=link=off" gives the option "--param"
        // and the value "link=off".
        const bool hasInlineValue = hasAttachedValue || (isLong && argument.containsChar ('='));
        // Short flags are not bundled: "-fq" stays whole, matches nothing below and is reported as
        // unknown.
        const auto option = hasAttachedValue ? argument.substring (0, 2)
                          : hasInlineValue   ? argument.upToFirstOccurrenceOf ("=", false, false)
                                             : argument;
        const auto inlineValue = hasAttachedValue ? argument.substring (2) : argument.fromFirstOccurrenceOf ("=", false, false);
        // Called only in the branches that need a value, because it may consume the next argument;
        // running it ahead of the chain would make flags swallow a file name.
        auto value = [&]
        { return reader.valueFor (option, inlineValue, hasInlineValue); };

        // The complaint about an inline value comes after the name has matched, so "--raw=1" is
        // told it takes no value while an unrecognised name still reaches the last branch.
        auto isFlag = [&] (const char* shortName, const char* longName)
        {
            const bool matches = option == longName || (shortName != nullptr && option == shortName);
            if (matches && hasInlineValue)
                throw Error (usageError, "option " + option + " takes no value");
            return matches;
        };

        // Repeating --param appends a setting; repeating another option that takes a value
        // replaces the earlier one.
        if (option == "-p" || option == "--param")
            options.parameters.push_back (parseParameterSetting (value()));
        else if (option == "-s" || option == "--state")
            options.stateToLoad = toFile (value());
        else if (option == "--preset")
            options.preset = value();
        else if (option == "--save-state")
            options.stateToSave = toFile (value());
        else if (option == "-b" || option == "--block")
            options.blockSize = parseBlockSize (value());
        else if (option == "--bits")
            options.bits = parseBits (value());
        else if (option == "-o" || option == "--output-dir")
            options.outputFolder = toFile (value());
        else if (option == "-j" || option == "--jobs")
            options.jobs = parseJobs (value());
        else if (option == "--format")
            options.format = parseFormat (value());
        else if (isFlag (nullptr, "--raw"))
            options.raw = true;
        else if (isFlag ("-f", "--force"))
            options.force = true;
        else if (isFlag (nullptr, "--list-params"))
            options.listParameters = true;
        else if (isFlag (nullptr, "--list-presets"))
            options.listPresets = true;
        else if (isFlag (nullptr, "--report"))
            options.report = true;
        else if (isFlag ("-q", "--quiet"))
            options.quiet = true;
        else if (isFlag ("-h", "--help"))
            options.help = true;
        else if (isFlag (nullptr, "--version"))
            options.version = true;
        else
            throw Error (usageError, "unknown option " + quoted (option) + " (see --help)");
    }

    // These requests need no files, so they return before any file name is checked; the names
    // collected are dropped and input and output stay unset.
    if (options.help || options.version || options.listParameters || options.listPresets)
        return options;

    // Placed before the batch and single-file paths part, so both get the preset.
    applyPreset (options);

    if (options.isBatch())
    {
        // The folder has already been resolved to a full path, so its last part is compared; the
        // inputs are still the text as given.
        if (files.contains ("-") || options.outputFolder.getFileName() == "-")
            throw Error (usageError, "-o DIR renders files; standard input or output ('-') cannot be part of it, "
                                     "give INPUT - OUTPUT without -o");

        if (files.isEmpty())
            throw Error (usageError, "-o DIR needs at least one INPUT (see --help)");

        if (options.hasStateToSave())
            throw Error (usageError, "--save-state cannot be combined with -o; save the state in a run of its own");

        // Order and duplicates are kept; planBatch rejects inputs that map to the same output.
        for (const auto& file : files)
            options.inputs.add (toFile (file));

        return options;
    }

    // Worked out before the check below, because --format without -o is allowed just for this
    // case.
    const bool toStdout = files.size() == 2 && files[1] == "-";
    // If both options are misplaced, the message names --jobs.
    if (options.jobs != 0 || (options.format.isNotEmpty() && ! toStdout))
        throw Error (usageError, juce::String (options.jobs != 0 ? "--jobs" : "--format") + " needs -o DIR"
                                     + (options.jobs != 0 ? "" : " or OUTPUT -"));

    if (files.size() == 2)
    {
        // Compares the text as typed, so "./-" still means a real file with that name. For "-"
        // itself, input is set to a path as well, which makes hasAudio() true.
        options.inputIsStdin = files[0] == "-";
        options.outputIsStdout = toStdout;
        options.input = toFile (files[0]);
        // Standard output's container: --format, else WAV.
        options.output = toStdout ? toFile ("-." + (options.format.isNotEmpty() ? options.format : juce::String ("wav")))
                                  : toFile (files[1]);
    }
    else if (! (files.isEmpty() && options.hasStateToSave()))
    {
        // Reached for any count but two, except no files together with --save-state. That
        // exception leaves input unset, so hasAudio() is false and just the state is to be
        // written.
        throw Error (usageError, files.isEmpty() ? juce::String ("INPUT and OUTPUT are missing (see --help)")
                                                 : "expected INPUT and OUTPUT, got " + juce::String (files.size())
                                                       + " file name" + (files.size() == 1 ? "" : "s") + ": "
                                                       + files.joinIntoString (" "));
    }

    return options;
}

// The limits and defaults in this text are typed by hand, such as 65536, 256 and 512; changing
// maximumBlockSize, maximumJobs or a default in Options means changing them here too.
juce::String usage()
{
    // Printed exactly as laid out, line breaks and indentation included. A closing parenthesis
    // directly followed by a double quote would end the raw string early, so the text must not
    // contain that pair.
    return R"(Usage: delvox-render [options] INPUT OUTPUT
       delvox-render [options] -o DIR INPUT...
       delvox-render [options] --save-state FILE
       delvox-render --list-params | --list-presets | --help | --version

Runs the Delvox saturation effect on an audio file, as a host with no editor open would.
INPUT is a mono or stereo WAV, AIFF, FLAC or Ogg Vorbis file; OUTPUT is written at the
same sample rate with the same channels, in the container its extension names (.wav,
.aif/.aiff, .flac; Ogg Vorbis cannot be written). OUTPUT is written to a temporary file
beside it and renamed only when complete; INPUT is never overwritten, by any path.
INPUT - reads standard input (WAV, FLAC, ...) and OUTPUT - writes standard output (WAV,
or --format); pipes and other streams given by name work too. With -o, each INPUT is
rendered into DIR under its own base name; a file that fails is reported and the others
are still rendered.

With link on (the default) the output gain follows the drive and POST-GAIN is ignored;
-p link=off sets the output gain by POST-GAIN. An INPUT that holds less audio than its
header declares is rendered as far as it goes, with a warning. Warnings (a cut-short INPUT,
clipping in a 16- or 24-bit OUTPUT, an ignored POST-GAIN, hi-cut at or below low-cut)
go to stderr, one line each, and never change the audio.

Options:
  -p, --param ID=VALUE   set a parameter by its ID (see --list-params); link takes
                         on, off, true, false, 1 or 0; hi-cut and low-cut take k for
                         thousands (9k); repeatable, a later one wins; POST-GAIN
                         counts only with -p link=off; also -pID=VALUE
  -s, --state FILE       start from a state file saved by the application's
                         "Save current state..."; --param values override it
      --preset NAME      start from a factory preset (any letter case; see
                         --list-presets); --param values override it
      --save-state FILE  write the parameters used as such a state file, in one step
                         (a failure keeps the old file and says why)
  -b, --block N          block size, 1 to 65536 (default 512)
      --raw              keep the latency: OUTPUT is delayed by it instead of aligned
                         with INPUT (it is as long as INPUT either way)
      --bits 16|24|32    output sample format: 16- or 24-bit integer or 32-bit float;
                         default 32 for .wav, 24 for .aiff and .flac (no float there)
  -o, --output-dir DIR   render every INPUT into DIR (made if missing), under its own
                         base name; an INPUT is never overwritten, and two INPUTs
                         that map to the same output are refused
      --format EXT       with -o or OUTPUT -: write wav, aif, aiff or flac; default:
                         the extension of each INPUT (an Ogg Vorbis INPUT needs
                         --format), WAV for OUTPUT -
  -j, --jobs N           with -o: render N files at once, 1 to 256 (default: the
                         number of cores)
  -f, --force            replace an existing OUTPUT or --save-state FILE
      --list-params      print each parameter's ID, name, range, unit, step and default
      --list-presets     print each factory preset's name, description and values
      --report           print one JSON line on stdout: frames, sample rate, channels,
                         latency, audio and processing seconds, real-time factor,
                         peak in and out in dBFS, samples clipped, whether INPUT was
                         cut short; with -o one line per file, with its input and
                         output, and the error of a failed one
  -q, --quiet            no progress bar and no batch summary; warnings and errors
                         are still shown (the bar is drawn only on a terminal)
  -h, --help             print this help
      --version          print the program's name and version

Exit status: 0 done (also with warnings), 1 a file could not be read, used or written
(with -o: any file failed), 2 invalid command line.
)";
}

// The two literals are joined at compile time, so the macro must expand to a string literal.
juce::String versionLine() { return "delvox-render " JucePlugin_VersionString; }
} // namespace delvox::render
