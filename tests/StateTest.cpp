#include <gtest/gtest.h>

#include "tests/support/Render.h"
#include "tests/support/HostileStates.h"
#include "tests/support/StateBlocks.h"

#include "core/SavedStateFile.h"
#include "core/StateBlock.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <functional>
#include <limits>

using namespace delvox::test;

namespace
{
using Values = std::array<float, 6>;

const Values defaults { 0.0f, 0.0f, 20000.0f, 20.0f, 100.0f, 1.0f };
const Values changed { 7.3f, -12.4f, 3150.0f, 87.0f, 35.0f, 0.0f };

void setAll (OrvanelDemoAudioProcessor& processor, const Values& values)
{
    for (size_t i = 0; i < values.size(); ++i)
        setParameter (processor, ParameterIds::all[i], values[i]);
}

juce::MemoryBlock saved (OrvanelDemoAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void expectValues (OrvanelDemoAudioProcessor& processor, const Values& expected)
{
    const auto actual = valuesOf (processor);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1e-4f) << ParameterIds::all[i];
}
} // namespace

TEST (State, RoundTripKeepsEveryValue)
{
    OrvanelDemoAudioProcessor fresh, loaded;
    const auto defaultBlock = saved (fresh);
    loaded.setStateInformation (defaultBlock.getData(), (int) defaultBlock.getSize());
    expectValues (loaded, defaults);

    OrvanelDemoAudioProcessor source, target;
    setAll (source, changed);
    const auto block = saved (source);
    target.setStateInformation (block.getData(), (int) block.getSize());
    expectValues (target, changed);
    EXPECT_EQ (saved (target), block);
}

TEST (State, BlockLayout)
{
    OrvanelDemoAudioProcessor processor;
    setAll (processor, changed);
    const auto block = saved (processor);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    const auto size = block.getSize();

    ASSERT_GT (size, 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), size - 9);
    EXPECT_EQ (bytes[size - 1], 0);

    const juce::String xml (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8)));
    EXPECT_EQ ((size_t) xml.getNumBytesAsUTF8(), size - 9);
    EXPECT_FALSE (xml.containsAnyOf ("\r\n"));
    EXPECT_TRUE (xml.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS>"));

    const auto element = juce::parseXML (xml);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getNumChildElements(), 6);
    for (auto* param : element->getChildIterator())
    {
        EXPECT_EQ (param->getTagName(), "PARAM");
        EXPECT_TRUE (param->hasAttribute ("id"));
        EXPECT_TRUE (param->hasAttribute ("value"));
    }
    EXPECT_EQ (element->getChildByAttribute ("id", "link")->getDoubleAttribute ("value", -1.0), 0.0);
}

TEST (State, DamagedAndOddBlocks)
{
    using namespace delvox::test::state;
    const auto changedParams = std::string (R"(<PARAM id="PRE-GAIN" value="7.3"/><PARAM id="POST-GAIN" value="-12.4"/>)")
                             + R"(<PARAM id="hi-cut" value="3150"/><PARAM id="low-cut" value="87"/>)"
                             + R"(<PARAM id="mix" value="35"/><PARAM id="link" value="0"/>)";
    const auto valid = block (xmlDocument ("PARAMETERS", changedParams));
    const auto declaration = std::string (R"(<?xml version="1.0" encoding="UTF-8"?>)");
    auto around = [&] (const std::string& before, const std::string& inside, const std::string& after)
    {
        return block (declaration + before + "<PARAMETERS>" + inside + "</PARAMETERS>" + after);
    };

    const struct
    {
        const char* name;
        std::string data;
        Values expected;
        bool savesAsTheValidBlock = false; // loads exactly like the block without its decoration
    } rows[] = {
        { "empty", "", defaults },
        { "eight bytes", valid.substr (0, 8), defaults },
        { "wrong magic number", withMagic (valid, 0x21324357), defaults },
        { "length 0", withLength (valid, 0), defaults },
        { "negative length", withLength (valid, -5), defaults },
        { "length field with the highest bit set", withLength (valid, (int) 0x80000010u), defaults },
        { "length larger than the data", withLength (valid, 1 << 20), changed },
        { "no final zero", valid.substr (0, valid.size() - 1), changed },
        { "cut inside the XML", valid.substr (0, valid.size() / 2), defaults },
        { "not XML", block ("this is not xml at all"), defaults },
        { "invalid UTF-8 inside the XML", block (xmlDocument ("PARAMETERS", "<PARAM id=\"mix\" value=\"5\"/><PARAM id\xff\xff=\"link\"/><A b=\"\xff\xff\xff\"")), defaults },
        { "overlong UTF-8 in a tag name", block (xmlDocument ("PARAMETERS", "<PARAM id=\"PRE-GAIN\" value=\"1\"/><PAR\xc1\xb2 id=\"link\" value=\"0\"/>")), defaults },
        { "a UTF-16 surrogate in a value", block (xmlDocument ("PARAMETERS", "<PARAM id=\"mix\" value=\"5\xed\xa0\x80\"/>")), defaults },
        { "another root element", block (xmlDocument ("SETTINGS", changedParams)), defaults },
        { "lower-case root", block (xmlDocument ("parameters", changedParams)), changed },
        { "only mix", block (xmlDocument ("PARAMETERS", R"(<PARAM id="mix" value="12"/>)")), { 0.0f, 0.0f, 20000.0f, 20.0f, 12.0f, 1.0f } },
        { "out of range and off grid", block (xmlDocument ("PARAMETERS", R"(<PARAM id="hi-cut" value="50000"/><PARAM id="PRE-GAIN" value="-3"/><PARAM id="low-cut" value="1000.4"/><PARAM id="link" value="0.7"/><PARAM id="POST-GAIN" value="-30"/><PARAM id="mix" value="49.6"/>)")), { 0.0f, -20.0f, 20000.0f, 1000.0f, 50.0f, 1.0f } },
        { "hi-cut between grid points", block (xmlDocument ("PARAMETERS", R"(<PARAM id="hi-cut" value="1000.4"/>)")), { 0.0f, 0.0f, 1000.0f, 20.0f, 100.0f, 1.0f } },
        { "PARAM without value", block (xmlDocument ("PARAMETERS", R"(<PARAM id="mix"/><PARAM id="PRE-GAIN" value="2"/>)")), { 2.0f, 0.0f, 20000.0f, 20.0f, 100.0f, 1.0f } },
        { "unknown id", block (xmlDocument ("PARAMETERS", R"(<PARAM id="gain" value="3"/><PARAM id="mix" value="80"/>)")), { 0.0f, 0.0f, 20000.0f, 20.0f, 80.0f, 1.0f } },
        { "processing instruction inside an element", block (xmlDocument ("PARAMETERS", R"(<PARAM id="mix" value="5"/><??> text)")), defaults },
        { "processing instruction inside an element, then a comment and text", around ("", "<?a?><!-- c --> text" + changedParams, ""), defaults },
        { "processing instruction inside an element, then an entity", around ("", changedParams + "<?a b?>&amp;", ""), defaults },
        { "processing instruction inside an element, then a tag", around (" ", "<?host note?>\n" + changedParams + "<?host?>", ""), changed, true },
        { "comment before the root", around (" <!-- saved by a host --> ", changedParams, ""), changed, true },
        { "comment after the root", around (" ", changedParams, " <!-- end -->"), changed, true },
        { "processing instruction before the root", around ("\n<?host version=\"2\"?>\n", changedParams, ""), changed, true },
        { "processing instruction after the root", around (" ", changedParams, "\n<?host done?>\n"), changed, true },
        { "comments and instructions on both sides", around ("<!--a--><?b c?>\r\n<!-- d -->", changedParams, "<?e?><!--f--><?g?>"), changed, true },
        { "unterminated processing instruction after the root", around (" ", changedParams, "<?host "), changed, true },
        { "a repeated attribute: the first counts", block (xmlDocument ("PARAMETERS", R"(<PARAM id="hi-cut" value="3150" value="86"/>)")), { 0.0f, 0.0f, 3150.0f, 20.0f, 100.0f, 1.0f } },
        { "value that is not a number", block (xmlDocument ("PARAMETERS", R"(<PARAM id="mix" value="loud"/>)")), { 0.0f, 0.0f, 20000.0f, 20.0f, 0.0f, 1.0f } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Start away from the defaults where the block is expected to change nothing.
        OrvanelDemoAudioProcessor processor;
        processor.needsUpdate = false;
        processor.setStateInformation (row.data.data(), (int) row.data.size());
        EXPECT_TRUE (processor.needsUpdate.load());
        expectValues (processor, row.expected);

        // What was loaded is what the next save holds.
        OrvanelDemoAudioProcessor reloaded;
        const auto again = saved (processor);
        if (row.savesAsTheValidBlock)
        {
            OrvanelDemoAudioProcessor plain;
            plain.setStateInformation (valid.data(), (int) valid.size());
            EXPECT_EQ (again, saved (plain));
        }
        reloaded.setStateInformation (again.getData(), (int) again.getSize());
        expectValues (reloaded, row.expected);
    }
}

TEST (State, IgnoredBlockKeepsChangedValues)
{
    OrvanelDemoAudioProcessor processor;
    setAll (processor, changed);
    const std::string junk = delvox::test::state::block ("<SETTINGS/>");
    processor.setStateInformation (junk.data(), (int) junk.size());
    expectValues (processor, changed);
}

TEST (State, LoadedBlockKeepsMissingValuesAndDropsUnknownEntries)
{
    using namespace delvox::test::state;
    OrvanelDemoAudioProcessor processor;
    setAll (processor, changed);

    const auto only = block (xmlDocument ("PARAMETERS", R"(<PARAM id="mix" value="12"/><PARAM id="gain" value="3"/>)"));
    processor.setStateInformation (only.data(), (int) only.size());
    auto expected = changed;
    expected[4] = 12.0f;
    expectValues (processor, expected);

    const auto tree = processor.apvts.copyState();
    EXPECT_FALSE (tree.getChildWithProperty ("id", "gain").isValid());
    EXPECT_EQ (tree.getNumChildren(), ParameterIds::count);
    for (const char* id : ParameterIds::all)
        EXPECT_TRUE (tree.getChildWithProperty ("id", id).isValid()) << id;
}

// Whatever a block holds besides the six values never reaches JUCE's value tree, whose reading of
// some attributes allocates what they name, and the next save writes only the six values: every
// block that loads saves as one that loads the same, byte for byte from then on. The verdict is
// the same under any locale.
TEST (State, HostileBlocksLoadTheirValuesOnlyAndRoundTrip)
{
    const auto* before = std::setlocale (LC_ALL, nullptr);
    const std::string previousLocale = before != nullptr ? before : "C";

    for (const auto& row : delvox::test::state::hostileStates())
    {
        SCOPED_TRACE (row.name);
        for (const char* locale : { "C", "C.UTF-8" })
        {
            SCOPED_TRACE (locale);
            if (std::setlocale (LC_ALL, locale) == nullptr)
                continue;
            EXPECT_EQ (StateBlock::read (row.data.data(), row.data.size(), "PARAMETERS").problem, juce::String (row.problem));

            OrvanelDemoAudioProcessor processor;
            processor.setStateInformation (row.data.data(), (int) row.data.size());
            expectValues (processor, row.expected);

            const auto first = saved (processor);
            EXPECT_LT (first.getSize(), 1024u);
            OrvanelDemoAudioProcessor again;
            again.setStateInformation (first.getData(), (int) first.getSize());
            expectValues (again, row.expected);
            EXPECT_EQ (saved (again), first);
        }
    }
    std::setlocale (LC_ALL, previousLocale.c_str());
}

TEST (State, LowerCaseRootIsKeptForTheNextSave)
{
    using namespace delvox::test::state;
    OrvanelDemoAudioProcessor processor;
    const auto lower = block (xmlDocument ("parameters", R"(<PARAM id="mix" value="40"/>)"));
    processor.setStateInformation (lower.data(), (int) lower.size());

    const auto next = saved (processor);
    const juce::String xml (juce::CharPointer_UTF8 (static_cast<const char*> (next.getData()) + 8));
    EXPECT_TRUE (xml.contains ("<parameters>")) << xml;

    // Later loads still compare without regard to case.
    const auto upper = block (xmlDocument ("PARAMETERS", R"(<PARAM id="mix" value="60"/>)"));
    processor.setStateInformation (upper.data(), (int) upper.size());
    EXPECT_EQ (getParameter (processor, ParameterIds::mix), 60.0f);
}

TEST (State, StateFileHoldsExactlyTheBlock)
{
    // What the application's "Save current state..." writes, and "Load a saved state..." reads.
    OrvanelDemoAudioProcessor source;
    setAll (source, changed);
    const auto block = saved (source);

    const auto file = juce::File::createTempFile (".state");
    ASSERT_TRUE (file.replaceWithText ("an earlier state"));
    EXPECT_EQ (SavedStateFile::write (file, block), "");
    const auto read = SavedStateFile::read (file, "PARAMETERS");
    EXPECT_EQ (read.problem, "");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes, block);
    EXPECT_EQ (read.block, block);
    EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "." + file.getFileName() + "*").size(), 0)
        << "a temporary was left beside the file";
    file.deleteFile();

    OrvanelDemoAudioProcessor target;
    target.setStateInformation (read.block.getData(), (int) read.block.getSize());
    expectValues (target, changed);
}

TEST (State, StateFileThatCannotBeWrittenKeepsTheOldOneAndSaysWhy)
{
    OrvanelDemoAudioProcessor source;
    const auto block = saved (source);
    const auto folder = juce::File::createTempFile ("");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("taken.state").createDirectory().wasOk());

    const struct
    {
        juce::File target;
        const char* problem;
    } rows[] = {
        { folder.getChildFile ("taken.state"), "taken.state': it is a folder; only a regular file is replaced" },
        { folder.getChildFile ("no-such-folder/a.state"), "a.state': cannot make a file beside it: " },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.target.getFullPathName());
        const auto problem = SavedStateFile::write (row.target, block);
        EXPECT_TRUE (problem.startsWith ("cannot write state file '")) << problem;
        EXPECT_TRUE (problem.contains (row.problem)) << problem;
    }
    EXPECT_TRUE (folder.getChildFile ("taken.state").isDirectory());
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, true).size(), 1);
    folder.deleteRecursively();
}

TEST (State, ReaderGivesTheXmlOrTheReason)
{
    using namespace delvox::test::state;
    const auto params = xmlDocument ("PARAMETERS", R"(<PARAM id="mix" value="50"/>)");
    const auto valid = block (params);

    const struct
    {
        const char* name;
        std::string data;
        const char* problem; // empty: read
    } rows[] = {
        { "valid", valid, "" },
        { "no final zero", valid.substr (0, valid.size() - 1), "" },
        { "length beyond the data", withLength (valid, (int) params.size() + 40), "" },
        { "length short of the data", withLength (valid + "<junk", (int) params.size()), "" },
        { "lower-case root", block (xmlDocument ("parameters", "")), "" },
        { "empty", "", "it holds 0 bytes, too few for a saved state" },
        { "header only", valid.substr (0, 8), "it holds 8 bytes, too few for a saved state" },
        { "wrong magic number", withMagic (valid, 0x12345678u), "it does not start with the saved-state mark \"VC2!\"" },
        { "length 0", withLength (valid, 0), "its length field is 0" },
        { "negative length", withLength (valid, -5), "its length field is -5" },
        { "not XML", block ("PRE-GAIN=3"), "its text is not XML (or not valid UTF-8)" },
        { "cut inside the root's name", valid.substr (0, valid.size() / 2), "its XML ends before its root element is closed" },
        { "processing instruction", block (xmlDocument ("PARAMETERS", "<PARAM/><?"
                                                                      "?> text")),
          "its XML has a processing instruction followed by text inside an element" },
        { "invalid UTF-8", block (xmlDocument ("PARAMETERS", "<PARAM id\xff\xff=\"mix\"/><A b=\"\xff\xff\xff\"")), "its text is not XML (or not valid UTF-8)" },
        { "another root", block (xmlDocument ("PRESET", "")), "its root element is <PRESET>, not <PARAMETERS>" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto reading = StateBlock::read (row.data.data(), row.data.size(), "PARAMETERS");
        EXPECT_EQ (reading.problem, juce::String (row.problem));
        EXPECT_EQ (reading.xml != nullptr, *row.problem == 0);
    }

    EXPECT_NE (StateBlock::read (valid.data(), valid.size(), {}).xml, nullptr);
    EXPECT_EQ (StateBlock::read (nullptr, 100, "PARAMETERS").problem, "it holds 0 bytes, too few for a saved state");
}

TEST (State, WriterLaysOutWhatTheReaderTakes)
{
    juce::XmlElement xml ("PARAMETERS");
    xml.createNewChildElement ("PARAM")->setAttribute ("id", "mix");

    juce::MemoryBlock written ("stale content that the block replaces", 38);
    StateBlock::write (xml, written);

    const auto expectedText = xml.toString (juce::XmlElement::TextFormat().singleLine()).toStdString();
    EXPECT_EQ (std::string (static_cast<const char*> (written.getData()), written.getSize()),
               delvox::test::state::block (expectedText));

    const auto reading = StateBlock::read (written.getData(), written.getSize(), "parameters");
    ASSERT_NE (reading.xml, nullptr);
    EXPECT_TRUE (reading.xml->isEquivalentTo (&xml, false));
}

namespace
{
// Runs a job on a thread with a 1 MB stack, as the main thread has on Windows, so that a parser that
// recurses once per nesting level fails here too and not only where stacks are large.
void runOnSmallStack (std::function<void()> job)
{
    struct Runner : juce::Thread
    {
        explicit Runner (std::function<void()> j) : juce::Thread ("small stack", 1 << 20),
                                                    job (std::move (j)) {}
        void run() override { job(); }
        std::function<void()> job;
    } runner (std::move (job));

    ASSERT_TRUE (runner.startThread());
    ASSERT_TRUE (runner.waitForThreadToExit (60000));
}

std::string nested (size_t levels, const std::string& innermost)
{
    return state::repeated ("<a>", levels) + innermost + state::repeated ("</a>", levels);
}
} // namespace

// Blocks made to hang, crash or poison the loader: each is refused with its reason, or loads with
// finite values in range. Values that are not numbers count as missing.
TEST (State, CraftedBlocks)
{
    using namespace delvox::test::state;
    const auto changedParams = std::string (R"(<PARAM id="PRE-GAIN" value="7.3"/><PARAM id="POST-GAIN" value="-12.4"/>)")
                             + R"(<PARAM id="hi-cut" value="3150"/><PARAM id="low-cut" value="87"/>)"
                             + R"(<PARAM id="mix" value="35"/><PARAM id="link" value="0"/>)";
    const auto declaration = std::string (R"(<?xml version="1.0" encoding="UTF-8"?>)");
    auto document = [&] (const std::string& before, const std::string& inside, const std::string& after = "")
    { return block (declaration + before + "<PARAMETERS>" + inside + "</PARAMETERS>" + after); };
    const auto dtd = std::string ("<!DOCTYPE PARAMETERS [<!ENTITY a \"&b;&b;\"><!ENTITY b \"&a;&a;\">]>");
    const auto rebuilt = std::string ("<!DOCTYPE PARAMETERS [<!ENTITY e \"&lt;x>&lt;?p?>text&lt;/x>\">]>");

    const struct
    {
        const char* name;
        std::string data;
        const char* problem; // empty: loads, with the values below
        Values expected;
    } rows[] = {
        { "unterminated comment in a value, then an instruction and text in an element",
          document ("", R"(<PARAM id="mix" value="5" note="<!--"/><PARAM id="link"><?p?> text</PARAM>)"),
          "its XML has a processing instruction followed by text inside an element", defaults },
        { "entities from a document type declaration that refer to each other", document (dtd, "&a;" + changedParams),
          "its XML has a document type declaration", defaults },
        { "an instruction rebuilt from escaped text in an entity", document (rebuilt, "<PARAM>&e;</PARAM>"),
          "its XML has a document type declaration", defaults },
        { "an entity nobody declared", document ("", changedParams + "<PARAM>&e;</PARAM>"),
          "its XML has the entity &e;, which a saved state does not use", defaults },
        { "a character reference to the zero character", document ("", R"(<PARAM id="mix" value="&#0;"/>)"),
          "its XML has the entity &#0;, which a saved state does not use", defaults },
        { "a reference to a surrogate", document ("", R"(<PARAM id="mix" value="&#xD800;"/>)"),
          "its XML has the entity &#xD800;, which a saved state does not use", defaults },
        { "a control character, which the next save writes as a reference", document ("", "<PARAM id=\"x\x18\" value=\"1\"/><PARAM id=\"mix\" value=\"35\"/>"), "", { 0.0f, 0.0f, 20000.0f, 20.0f, 35.0f, 1.0f } },
        { "a lower-case declaration in an element", document ("", "<!doctype x>" + changedParams),
          "its XML has a document type declaration", defaults },
        { "nine thousand nested elements", document ("", nested (9000, "")), "its XML nests elements more than 16 levels deep", defaults },
        { "seventeen levels", document ("", nested (16, "")), "its XML nests elements more than 16 levels deep", defaults },
        { "sixteen levels", document ("", nested (15, "") + changedParams), "", changed },
        { "256 KB of instruction openings", document (repeated ("<?", 128 * 1024) + "?>", changedParams),
          "its text is longer than a saved state can be (64 KiB)", defaults },
        { "60 KB of instruction openings and one end", document (repeated ("<?", 30 * 1024) + "?>", changedParams), "", changed },
        { "an unterminated comment in an element", document ("", changedParams + "<!-- open"), "its XML has a comment that is not closed", defaults },
        { "an unterminated CDATA section", document ("", changedParams + "<![CDATA[ open"), "its XML has a CDATA section that is not closed", defaults },
        { "not a number", document ("", changedParams.substr (0, changedParams.find ("<PARAM id=\"hi-cut\"")) + R"(<PARAM id="hi-cut" value="nan"/><PARAM id="mix" value="NaN"/>)"), "", { 7.3f, -12.4f, 20000.0f, 20.0f, 100.0f, 1.0f } },
        { "infinities and an overflow", document ("", R"(<PARAM id="PRE-GAIN" value="inf"/><PARAM id="POST-GAIN" value="-inf"/><PARAM id="low-cut" value="1e999"/><PARAM id="mix" value="35"/>)"), "", { 0.0f, 0.0f, 20000.0f, 20.0f, 35.0f, 1.0f } },
        { "an instruction and text after the root", document ("", changedParams, "<?host?> trailing text"), "", changed },
        { "<? inside an attribute value", document ("", R"(<PARAM id="mix" value="35" note="<?p?> text"/>)"), "", { 0.0f, 0.0f, 20000.0f, 20.0f, 35.0f, 1.0f } },
        { "character references and predefined entities", document ("", R"(<PARAM id="mix" value="&#51;&#x35;" note="&amp;&lt;&gt;&quot;&apos;"/>)"), "", { 0.0f, 0.0f, 20000.0f, 20.0f, 35.0f, 1.0f } },
    };

    constexpr auto numRows = std::size (rows);
    std::vector<std::unique_ptr<OrvanelDemoAudioProcessor>> processors, reloaded;
    for (size_t i = 0; i < numRows; ++i)
    {
        processors.push_back (std::make_unique<OrvanelDemoAudioProcessor>());
        reloaded.push_back (std::make_unique<OrvanelDemoAudioProcessor>());
    }

    // The reading and loading happen on the small stack; the checks afterwards on this thread.
    std::vector<juce::String> problems (numRows);
    runOnSmallStack ([&]
                     {
                         for (size_t i = 0; i < numRows; ++i)
                         {
                             const auto& data = rows[i].data;
                             problems[i] = StateBlock::read (data.data(), data.size(), "PARAMETERS").problem;
                             processors[i]->setStateInformation (data.data(), (int) data.size());
                             const auto again = saved (*processors[i]);
                             reloaded[i]->setStateInformation (again.getData(), (int) again.getSize());
                         } });

    for (size_t i = 0; i < numRows; ++i)
    {
        SCOPED_TRACE (rows[i].name);
        EXPECT_EQ (problems[i], juce::String (rows[i].problem));
        expectValues (*processors[i], rows[i].expected);
        expectValues (*reloaded[i], rows[i].expected);
        for (const char* id : ParameterIds::all)
        {
            const auto value = getParameter (*processors[i], id);
            const auto& range = processors[i]->apvts.getParameterRange (id);
            EXPECT_TRUE (std::isfinite (value) && value >= range.start && value <= range.end) << id << " = " << value;
        }
    }
}

// A host that sets a continuous parameter to a value that is not a number gets the default in the
// sound and in the saved state; an infinite one is clamped into the range like any other value.
TEST (State, NonFiniteParameterValuesFromAHost)
{
    constexpr double rate = 48000.0;
    const auto input = noise (0.5f, 4800);
    const auto setNormalised = [] (OrvanelDemoAudioProcessor& processor, const char* id, float value)
    { processor.apvts.getParameter (id)->setValueNotifyingHost (value); };

    for (const char* id : ParameterIds::all)
    {
        for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity() })
        {
            SCOPED_TRACE (std::string (id) + " = " + std::to_string (bad));
            auto poisoned = makePrepared (rate, 256);
            auto plain = makePrepared (rate, 256);
            setParameter (*poisoned, ParameterIds::preGain, 5.0f);
            setParameter (*plain, ParameterIds::preGain, 5.0f);
            if (std::string (id) == ParameterIds::preGain)
                setParameter (*plain, id, findParameterDefinition (id)->defaultValue);
            setNormalised (*poisoned, id, bad);

            const auto out = render (*poisoned, input, 256);
            EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float x)
                                      { return std::isfinite (x); }));
            // The switch is JUCE's AudioParameterBool, which compares what it is given with 0.5.
            if (std::isnan (bad) && findParameterDefinition (id)->kind == ParameterDefinition::Kind::continuous)
            {
                EXPECT_EQ (out, render (*plain, input, 256));
            }

            const auto block = saved (*poisoned);
            const auto text = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
            EXPECT_FALSE (text.containsIgnoreCase ("nan") || text.containsIgnoreCase ("inf")) << text;
        }
    }
}
