#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <utility>
#include <vector>

namespace delvox
{
/** The application's settings file, read before JUCE's PropertiesFile sees it. JUCE's reader keeps
    nothing of a file it cannot parse, overflows its stack on deep nesting, inflates the compressed
    form without a bound and takes the square of the number of values; this one reads what the
    file holds in one pass, within limits, and keeps what it cannot take beside it.
*/
namespace SettingsFile
{
// A settings file holds a saved state (at most StateBlock::maximumTextBytes, a third more in
// base64), a device set-up and a few numbers and paths: the limits leave room for all of that many
// times over, and bound what JUCE's reader is given.
inline constexpr size_t maximumBytes = 1024 * 1024;
inline constexpr int maximumValues = 1000;

struct Reading
{
    std::vector<std::pair<juce::String, juce::String>> values; // what could be read, each key once
    juce::String problem;                                      // why the file is refused; empty when whole
};

/** Reads a settings file's bytes in any of JUCE's three forms (XML, binary, compressed binary).
    A file beyond the limits, or one JUCE could not read whole, gives a problem and the values that
    could be read: the complete entries of a truncated or damaged file, the first maximumBytes of a
    longer one (or of what its compressed form expands to), the first maximumValues keys (those the
    application reads among them wherever they are), and no value holding XML that
    StateBlock::checkXml refuses.
*/
Reading read (const juce::MemoryBlock& bytes);

/** What the application does with the file in options.getDefaultFile() before its first use. */
struct Opening
{
    std::unique_ptr<juce::PropertiesFile> settings;
    juce::String notice; // what the user must be told, or empty
};

/** Opens the settings: a file that cannot be read whole is moved aside (to NAME.damaged, or
    NAME.damaged-2 and so on, never over an earlier one) and its readable values are used; a
    read-only file, or anything but a regular file, is left as it is and never written (the notice
    says changes will not be kept).
*/
Opening open (const juce::PropertiesFile::Options& options);
} // namespace SettingsFile
} // namespace delvox
