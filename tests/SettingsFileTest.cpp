#include <gtest/gtest.h>

#include "app/SettingsFile.h"

#include <map>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

using namespace delvox;

namespace
{
juce::MemoryBlock bytesOf (const std::string& text) { return { text.data(), text.size() }; }

// JUCE's binary form, its count as given, then the pairs.
std::string binary (int count, const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string bytes = "PROP";
    for (int i = 0; i < 4; ++i)
        bytes += (char) ((unsigned) count >> (8 * i) & 0xff);
    for (const auto& [key, value] : pairs)
        bytes += key + '\0' + value + '\0';
    return bytes;
}

// JUCE's compressed form of the binary one, with extra bytes of 'A' in the last value.
juce::MemoryBlock compressed (const std::string& binaryForm, size_t padding)
{
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        out.write ("CPRP", 4);
        juce::GZIPCompressorOutputStream zipped (out, 9);
        zipped.write (binaryForm.data() + 4, binaryForm.size() - 5);
        const std::string chunk (65536, 'A');
        for (size_t written = 0; written < padding; written += chunk.size())
            zipped.write (chunk.data(), chunk.size());
        zipped.writeByte (0);
    }
    return block;
}

std::map<juce::String, juce::String> asMap (const SettingsFile::Reading& reading)
{
    std::map<juce::String, juce::String> values;
    for (const auto& [key, value] : reading.values)
        values[key] = value;
    return values;
}

const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n";
const std::string device = "  <VALUE name=\"audioSetup\">\n    <DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"hw:1\"/>\n  </VALUE>\n";
const std::string whole = header + "  <VALUE name=\"windowX\" val=\"40\"/>\n" + device + "</PROPERTIES>\n";

std::string repeated (const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}
} // namespace

TEST (SettingsFile, ReadsWhatItCanAndSaysWhyTheRestIsRefused)
{
    const juce::String setup = "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"hw:1\"/>";
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* problem; // a part of it; empty when the file is whole
        std::map<juce::String, juce::String> values;
    };
    const Case cases[] = {
        { "whole XML", bytesOf (whole), "", { { "windowX", "40" }, { "audioSetup", setup } } },
        { "the last 20 bytes gone", bytesOf (whole.substr (0, whole.size() - 20)), "ends", { { "windowX", "40" }, { "audioSetup", setup } } },
        { "cut inside the device set-up", bytesOf (header + "  <VALUE name=\"windowX\" val=\"40\"/>\n  <VALUE name=\"audioSetup\">\n    <DEVICESETUP deviceType=\"AL"), "ends", { { "windowX", "40" } } },
        { "cut inside a value", bytesOf (header + "  <VALUE name=\"windowX\" val=\"40\"/>\n  <VALUE name=\"windowY\" val=\"3"), "ends", { { "windowX", "40" } } },
        { "empty", {}, "it is empty", {} },
        { "a byte that is not UTF-8", bytesOf (header + "<!-- \xff -->" + device + "</PROPERTIES>"), "UTF-8", { { "audioSetup", setup } } },
        { "50,000 deep", bytesOf (header + "<VALUE name=\"windowX\" val=\"40\"/><VALUE name=\"deep\">" + repeated ("<a>", 50000) + repeated ("</a>", 50000) + "</VALUE></PROPERTIES>"), "nests elements more than 16 levels deep", { { "windowX", "40" } } },
        { "a deep XML value in an attribute", bytesOf (header + "<VALUE name=\"windowX\" val=\"40\"/><VALUE name=\"audioSetup\" val=\"" + repeated ("&lt;a&gt;", 100) + "\"/></PROPERTIES>"), "its value \"audioSetup\" holds XML", { { "windowX", "40" } } },
        { "larger than 1 MiB", bytesOf (header + "<VALUE name=\"windowX\" val=\"40\"/><VALUE name=\"big\" val=\"" + std::string (SettingsFile::maximumBytes, 'x') + "\"/></PROPERTIES>"), "larger than a settings file can be (1 MiB)", { { "windowX", "40" } } },
        { "one key twice: the last value", bytesOf (header + "<VALUE name=\"windowX\" val=\"1\"/><VALUE name=\"windowX\" val=\"2\"/></PROPERTIES>"), "", { { "windowX", "2" } } },
        { "binary", bytesOf (binary (2, { { "windowX", "40" }, { "audioSetup", setup.toStdString() } })), "", { { "windowX", "40" }, { "audioSetup", setup } } },
        { "binary, one value short", bytesOf (binary (3, { { "windowX", "40" }, { "windowY", "7" } })), "ends after 2 of its 3 values", { { "windowX", "40" }, { "windowY", "7" } } },
        { "binary, a negative count", bytesOf (binary (-1, {})), "the number of its values is -1", {} },
        { "compressed", compressed (binary (2, { { "windowX", "40" }, { "padding", "" } }), 1000), "", { { "windowX", "40" }, { "padding", juce::String::repeatedString ("A", 65536) } } },
        { "compressed, expanding past 1 MiB", compressed (binary (2, { { "windowX", "40" }, { "padding", "" } }), 64 * 1024 * 1024), "its compressed form expands to more than a settings file can hold", { { "windowX", "40" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto reading = SettingsFile::read (c.bytes);
        if (juce::String (c.problem).isEmpty())
            EXPECT_EQ (reading.problem, "");
        else
            EXPECT_TRUE (reading.problem.contains (c.problem)) << reading.problem;
        EXPECT_EQ (asMap (reading), c.values);
    }
}

TEST (SettingsFile, KeepsAtMostItsLimitOfValuesTheApplicationsOwnAmongThem)
{
    // As many as fit in 1 MiB, the application's key last.
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int i = 0; i < 90000; ++i)
        pairs.emplace_back ("v" + std::to_string (i), "1");
    pairs.emplace_back ("filterState", "12.abc");
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto reading = SettingsFile::read (bytesOf (binary ((int) pairs.size(), pairs)));
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

    EXPECT_TRUE (reading.problem.contains ("it holds 90001 values, more than a settings file can (1000)")) << reading.problem;
    ASSERT_EQ ((int) reading.values.size(), SettingsFile::maximumValues);
    EXPECT_EQ (asMap (reading)["filterState"], "12.abc");
    EXPECT_EQ (asMap (reading).count ("v0"), 1u);
    // One pass: the quadratic look-up JUCE's reader does would take minutes here.
    EXPECT_LT (seconds, 5.0);
}

class SettingsFileOpening : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createDirectory();
        options.applicationName = "Delvox";
        options.filenameSuffix = ".settings";
        options.folderName = folder.getFullPathName();
        options.millisecondsBeforeSaving = -1;
    }
    void TearDown() override
    {
#if ! JUCE_WINDOWS
        ::chmod (file().getFullPathName().toRawUTF8(), 0644);
#endif
        file().setReadOnly (false);
        folder.deleteRecursively();
    }
    juce::File file() const { return options.getDefaultFile(); }

    juce::File folder = juce::File::createTempFile ("settings-test");
    juce::PropertiesFile::Options options;
};

TEST_F (SettingsFileOpening, MovesADamagedFileAsideNeverOverAnEarlierOne)
{
    const auto truncated = whole.substr (0, whole.size() - 20);
    for (const auto* aside : { "Delvox.settings.damaged", "Delvox.settings.damaged-2", "Delvox.settings.damaged-3" })
    {
        SCOPED_TRACE (aside);
        ASSERT_TRUE (file().replaceWithData (truncated.data(), truncated.size()));
        auto opening = SettingsFile::open (options);
        ASSERT_NE (opening.settings, nullptr);
        EXPECT_TRUE (opening.notice.contains ("kept as " + juce::String (aside) + " in ")) << opening.notice;
        EXPECT_EQ (opening.settings->getValue ("windowX"), "40");
        EXPECT_TRUE (opening.settings->save());
        EXPECT_EQ (folder.getChildFile (aside).loadFileAsString(), juce::String (truncated));
    }
    // The file written afterwards is whole and opens without a word.
    const auto opening = SettingsFile::open (options);
    EXPECT_EQ (opening.notice, "");
    EXPECT_EQ (opening.settings->getValue ("windowX"), "40");
    EXPECT_TRUE (opening.settings->getValue ("audioSetup").contains ("hw:1"));
}

TEST_F (SettingsFileOpening, LeavesAReadOnlyFileAsItIs)
{
    for (const auto& text : { whole, whole.substr (0, whole.size() - 20) })
    {
        SCOPED_TRACE (text.size());
        ASSERT_TRUE (file().replaceWithData (text.data(), text.size()));
        ASSERT_TRUE (file().setReadOnly (true));
        {
            auto opening = SettingsFile::open (options);
            EXPECT_TRUE (opening.notice.contains ("changes made now will not be kept")) << opening.notice;
            EXPECT_EQ (opening.settings->getValue ("windowX"), "40");
            opening.settings->setValue ("windowX", 99);
            EXPECT_FALSE (opening.settings->save());
        }
        EXPECT_EQ (file().loadFileAsString(), juce::String (text));
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
#if ! JUCE_WINDOWS
        struct stat info = {};
        ASSERT_EQ (::stat (file().getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 0777, 0444u);
#endif
        file().setReadOnly (false);
    }
}

#if ! JUCE_WINDOWS
TEST_F (SettingsFileOpening, RefusesAFifoAtOnce)
{
    ASSERT_EQ (::mkfifo (file().getFullPathName().toRawUTF8(), 0644), 0);
    const auto opening = SettingsFile::open (options);
    EXPECT_TRUE (opening.notice.contains ("is not a regular file")) << opening.notice;
    EXPECT_FALSE (opening.settings->save());
}
#endif
