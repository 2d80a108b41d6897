// Reads and writes the "filterState" entry of the application's settings file, for the
// end-to-end tests of the real application.
//   delvox-settings print FILE               the six parameters decoded from filterState
//   delvox-settings raw FILE                 filterState as stored
//   delvox-settings write FILE ID=VALUE...   filterState holding those values (others default)
//   delvox-settings write-raw FILE TEXT      filterState set to TEXT as it stands
//   delvox-settings write-block FILE BLOCK   filterState holding the bytes of the file BLOCK
//   delvox-settings set FILE KEY TEXT        any other key (an XML value such as "audioSetup" as text)
//   delvox-settings get FILE KEY             that key's value as stored
//   delvox-settings compress FILE MEGABYTES  FILE in JUCE's compressed form, with one more value
//                                            of that many megabytes (expanded), streamed
#include "core/PluginProcessor.h"

#include <cstdio>
#include <cstring>

namespace
{
std::unique_ptr<juce::PropertiesFile> open (const char* path)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;
    return std::make_unique<juce::PropertiesFile> (juce::File::getCurrentWorkingDirectory().getChildFile (path), options);
}

int usage()
{
    std::fprintf (stderr, "usage: delvox-settings print|raw|write|write-raw|write-block|set|get FILE [...]\n");
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    if (argc < 3)
        return usage();

    const juce::String command (argv[1]);
    auto settings = open (argv[2]);
    OrvanelDemoAudioProcessor processor;

    if (command == "print" || command == "raw")
    {
        const auto text = settings->getValue ("filterState");
        if (text.isEmpty())
        {
            std::fprintf (stderr, "no filterState\n");
            return 3;
        }
        if (command == "raw")
        {
            std::printf ("%s\n", text.toRawUTF8());
            return 0;
        }

        juce::MemoryBlock block;
        if (! block.fromBase64Encoding (text) || block.isEmpty())
        {
            std::fprintf (stderr, "filterState does not decode\n");
            return 3;
        }
        processor.setStateInformation (block.getData(), (int) block.getSize());
        for (const char* id : ParameterIds::all)
            std::printf ("%s=%g\n", id, (double) processor.apvts.getRawParameterValue (id)->load());
        return 0;
    }

    if (command == "set" && argc == 5)
    {
        settings->setValue (argv[3], juce::String (argv[4]));
        return settings->saveIfNeeded() ? 0 : 1;
    }

    if (command == "get" && argc == 4)
    {
        if (! settings->containsKey (argv[3]))
            return 3;
        std::printf ("%s\n", settings->getValue (argv[3]).toRawUTF8());
        return 0;
    }

    if (command == "write" || command == "write-raw" || command == "write-block")
    {
        if (command == "write-block")
        {
            juce::MemoryBlock block;
            if (argc != 4 || ! juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]).loadFileAsData (block))
                return usage();
            settings->setValue ("filterState", block.toBase64Encoding());
        }
        else if (command == "write-raw")
        {
            if (argc != 4)
                return usage();
            settings->setValue ("filterState", juce::String (argv[3]));
        }
        else
        {
            for (int i = 3; i < argc; ++i)
            {
                const juce::String assignment (argv[i]);
                auto* parameter = processor.apvts.getParameter (assignment.upToFirstOccurrenceOf ("=", false, false));
                if (parameter == nullptr)
                {
                    std::fprintf (stderr, "unknown parameter in %s\n", argv[i]);
                    return 2;
                }
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (assignment.fromFirstOccurrenceOf ("=", false, false).getFloatValue()));
            }
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            settings->setValue ("filterState", block.toBase64Encoding());
        }
        return settings->saveIfNeeded() ? 0 : 1;
    }

    if (command == "compress" && argc == 4)
    {
        const auto values = settings->getAllProperties();
        const auto file = settings->getFile();
        settings.reset();
        juce::TemporaryFile temporary (file);
        {
            juce::FileOutputStream out (temporary.getFile());
            out.write ("CPRP", 4);
            juce::GZIPCompressorOutputStream zipped (out, 9);
            zipped.writeInt (values.size() + 1);
            for (int i = 0; i < values.size(); ++i)
            {
                zipped.writeString (values.getAllKeys()[i]);
                zipped.writeString (values.getAllValues()[i]);
            }
            zipped.writeString ("padding");
            const juce::HeapBlock<char> chunk (1 << 20, false);
            std::memset (chunk.get(), 'A', 1 << 20);
            for (int i = juce::String (argv[3]).getIntValue(); --i >= 0;)
                zipped.write (chunk.get(), 1 << 20);
            zipped.writeByte (0);
        }
        return temporary.overwriteTargetFileWithTemporary() ? 0 : 1;
    }

    return usage();
}
