#include <gtest/gtest.h>

#include "app/AudioDeviceChoice.h"

#include <map>

using namespace delvox;

namespace
{
// Devices that open or fail with a reason, as a driver would, without sound hardware.
class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice (const juce::String& deviceName, const juce::String& type, juce::String failureReason)
        : juce::AudioIODevice (deviceName, type),
          failure (std::move (failureReason))
    {
    }

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return { "Left", "Right" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256, 512 }; }
    int getDefaultBufferSize() override { return 512; }

    juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double sampleRate, int bufferSize) override
    {
        if (failure.isNotEmpty())
            return failure;
        inputs = ins;
        outputs = outs;
        rate = sampleRate;
        size = bufferSize;
        opened = true;
        return {};
    }

    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* callback) override
    {
        if (callback != nullptr)
            callback->audioDeviceAboutToStart (this);
        playing = true;
    }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return size; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return outputs; }
    juce::BigInteger getActiveInputChannels() const override { return inputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    juce::String failure;
    juce::BigInteger inputs, outputs;
    double rate = 44100.0;
    int size = 512;
    bool opened = false, playing = false;
};

// A device type whose devices fail with the reasons given by name.
class FakeType : public juce::AudioIODeviceType
{
public:
    FakeType (const juce::String& title, juce::StringArray deviceNames, std::map<juce::String, juce::String> failing = {})
        : juce::AudioIODeviceType (title),
          names (std::move (deviceNames)),
          failures (std::move (failing))
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return names; }
    int getDefaultDeviceIndex (bool) const override { return names.isEmpty() ? -1 : 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override
    {
        return device != nullptr ? names.indexOf (device->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String& input) override
    {
        const auto name = output.isNotEmpty() ? output : input;
        if (! names.contains (name))
            return nullptr;
        const auto failure = failures.find (name);
        return new FakeDevice (name, getTypeName(), failure != failures.end() ? failure->second : juce::String());
    }

private:
    juce::StringArray names;
    std::map<juce::String, juce::String> failures;
};

void pump()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

std::unique_ptr<juce::XmlElement> savedSetup (const juce::String& type, const juce::String& device)
{
    return juce::parseXML ("<DEVICESETUP deviceType=\"" + type + "\" audioOutputDeviceName=\"" + device
                           + "\" audioInputDeviceName=\"" + device + "\" audioDeviceRate=\"48000\"/>");
}

// WASAPI's modes as Windows lists them, the exclusive one refused as Wine refuses it, and a
// single-mode type whose first device is gone.
void addTypes (juce::AudioDeviceManager& devices, bool sharedWorks = true)
{
    devices.addAudioDeviceType (std::make_unique<FakeType> (
        "Windows Audio", juce::StringArray { "Speakers" },
        std::map<juce::String, juce::String> { { "Speakers", sharedWorks ? "" : "Device lost" } }));
    devices.addAudioDeviceType (std::make_unique<FakeType> (
        "Windows Audio (Exclusive Mode)", juce::StringArray { "Speakers" },
        std::map<juce::String, juce::String> { { "Speakers", "Device in use." } }));
    devices.addAudioDeviceType (std::make_unique<FakeType> (
        "ALSA", juce::StringArray { "default", "hw:1" },
        std::map<juce::String, juce::String> { { "hw:1", "Device or resource busy" } }));
}

// Opens the saved set-up as JUCE's standalone client does at start, then the application's fallback.
juce::String start (juce::AudioDeviceManager& devices, const juce::XmlElement& saved)
{
    devices.initialise (2, 2, &saved, true);
    return openSavedDeviceOrFallBack (devices, saved, 2, 2);
}
} // namespace

// A saved set-up that does not open: the type's default device in its shared mode plays, at the
// saved rate; the sentence names the device, JUCE's reason and the fallback; the set-up that gets
// stored is still the saved one.
TEST (AudioDeviceChoice, SavedDeviceThatFailsFallsBackAndSaysSo)
{
    struct Case
    {
        juce::String type, device, fallbackType, fallbackDevice, sentence;
    };
    const Case cases[] = {
        { "Windows Audio (Exclusive Mode)", "Speakers", "Windows Audio", "Speakers",
          "The audio device \"Speakers\" (Windows Audio (Exclusive Mode)) could not be opened (Device in use), so "
          "Delvox plays through \"Speakers\" (Windows Audio) instead; to change that, choose a device in Options > "
          "Audio Settings." },
        { "ALSA", "hw:1", "ALSA", "default",
          "The audio device \"hw:1\" (ALSA) could not be opened (Device or resource busy), so Delvox plays through "
          "\"default\" (ALSA) instead; to change that, choose a device in Options > Audio Settings." },
        { "ALSA", "unplugged", "ALSA", "default", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type + " " + c.device);
        juce::AudioDeviceManager devices;
        addTypes (devices);
        const auto saved = savedSetup (c.type, c.device);
        const auto sentence = start (devices, *saved);

        if (c.sentence.isNotEmpty())
            EXPECT_EQ (sentence, c.sentence);
        else
            EXPECT_TRUE (sentence.startsWith ("The audio device \"unplugged\" (ALSA) could not be opened (")
                         && sentence.contains (", so Delvox plays through \"default\" (ALSA) instead"))
                << sentence;

        ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
        EXPECT_EQ (devices.getCurrentAudioDeviceType(), c.fallbackType);
        EXPECT_EQ (devices.getAudioDeviceSetup().outputDeviceName, c.fallbackDevice);
        EXPECT_EQ (devices.getCurrentAudioDevice()->getCurrentSampleRate(), 48000.0);

        const auto stored = devices.createStateXml();
        ASSERT_NE (stored, nullptr);
        EXPECT_EQ (stored->getStringAttribute ("deviceType"), c.type);
        EXPECT_EQ (stored->getStringAttribute ("audioOutputDeviceName"), c.device);
    }
}

TEST (AudioDeviceChoice, SavedDeviceThatOpensNeedsNoWord)
{
    juce::AudioDeviceManager devices;
    addTypes (devices);
    const auto saved = savedSetup ("ALSA", "default");
    EXPECT_EQ (start (devices, *saved), juce::String());
    EXPECT_EQ (devices.getCurrentAudioDeviceType(), "ALSA");
    EXPECT_EQ (devices.getAudioDeviceSetup().outputDeviceName, "default");
}

TEST (AudioDeviceChoice, NothingOpensSaysDelvoxIsSilent)
{
    juce::AudioDeviceManager devices;
    addTypes (devices, false);
    const auto saved = savedSetup ("Windows Audio (Exclusive Mode)", "Speakers");
    EXPECT_EQ (start (devices, *saved), "The audio device \"Speakers\" (Windows Audio (Exclusive Mode)) could not be opened "
                                        "(Device in use) and neither could the default one, so Delvox is silent; choose "
                                        "a device in Options > Audio Settings.");
    EXPECT_EQ (devices.getCurrentAudioDevice(), nullptr);
}

// With no device of any type JUCE names no type; the settings then show the first.
TEST (AudioDeviceChoice, NoDeviceAtAllStillNamesTheTypeInUse)
{
    juce::AudioDeviceManager devices;
    devices.addAudioDeviceType (std::make_unique<FakeType> ("ALSA", juce::StringArray()));
    devices.addAudioDeviceType (std::make_unique<FakeType> ("JACK", juce::StringArray()));
    devices.initialise (2, 2, nullptr, true);
    ASSERT_EQ (devices.getCurrentAudioDeviceType(), juce::String());
    showDeviceTypeInUse (devices);
    EXPECT_EQ (devices.getCurrentAudioDeviceType(), "ALSA");
    EXPECT_EQ (devices.createStateXml(), nullptr) << "not made the user's choice";
}

// After start: a device type picked in the settings whose default device does not open is told
// with JUCE's reason, a device picked that does not open is told (JUCE's settings show the reason
// themselves), a device that opens takes back the sentences, and "<< none >>" is no news.
TEST (AudioDeviceChoice, WatchTellsOfNoDeviceOpenAndTakesItBack)
{
    juce::AudioDeviceManager devices;
    devices.addAudioDeviceType (std::make_unique<FakeType> ("ALSA", juce::StringArray { "default", "hw:1" },
                                                            std::map<juce::String, juce::String> { { "hw:1", "Device or resource busy" } }));
    devices.addAudioDeviceType (std::make_unique<FakeType> ("JACK", juce::StringArray { "system" },
                                                            std::map<juce::String, juce::String> { { "system", "Cannot connect to JACK." } }));
    const auto saved = savedSetup ("ALSA", "hw:1");
    const auto atStart = start (devices, *saved);
    pump();

    juce::StringArray told, takenBack;
    DeviceWatch watch (
        devices, [&] (const juce::String& s)
        { told.add (s); },
        [&] (const juce::String& s)
        { takenBack.add (s); },
        atStart);
    pump();
    EXPECT_TRUE (told.isEmpty()) << "the start's own changes are no news";

    devices.setCurrentAudioDeviceType ("JACK", true);
    pump();
    EXPECT_EQ (told, juce::StringArray ({ "The audio device \"system\" (JACK) could not be opened (Cannot connect to "
                                          "JACK), so Delvox is silent; choose a device in Options > Audio Settings." }));

    devices.setCurrentAudioDeviceType ("ALSA", true);
    pump();
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (takenBack, juce::StringArray ({ told[0] }));

    auto setup = devices.getAudioDeviceSetup();
    setup.outputDeviceName = setup.inputDeviceName = "hw:1";
    EXPECT_EQ (devices.setAudioDeviceSetup (setup, true), "Device or resource busy");
    pump();
    EXPECT_EQ (told[1], "No audio device of ALSA is open, so Delvox is silent; choose a device in Options > Audio Settings.");

    setup.outputDeviceName = setup.inputDeviceName = {};
    devices.setAudioDeviceSetup (setup, true);
    pump();
    EXPECT_EQ (told.size(), 2) << "none chosen on purpose";
}

// A device type chosen while it has no device (JACK without its server): the notice names that
// type, never an empty device; the set-up kept names the type only. At the next start that type's
// default device opens without a word; without one, the start names the type.
TEST (AudioDeviceChoice, TypeWithoutDevicesIsNamedAndItsDeviceOpensLater)
{
    std::unique_ptr<juce::XmlElement> stored;
    {
        juce::AudioDeviceManager devices;
        devices.addAudioDeviceType (std::make_unique<FakeType> ("ALSA", juce::StringArray { "default" }));
        devices.addAudioDeviceType (std::make_unique<FakeType> ("JACK", juce::StringArray()));
        const auto atStart = start (devices, *savedSetup ("ALSA", "default"));
        EXPECT_EQ (atStart, juce::String());
        pump();

        juce::StringArray told;
        DeviceWatch watch (
            devices, [&] (const juce::String& s)
            { told.add (s); },
            [] (const juce::String&) {}, atStart);
        devices.setCurrentAudioDeviceType ("JACK", true);
        pump();
        EXPECT_EQ (told, juce::StringArray ({ "No audio device was found (JACK), so Delvox is silent; choose a device in "
                                              "Options > Audio Settings." }));
        stored = devices.createStateXml();
        ASSERT_NE (stored, nullptr);
        EXPECT_EQ (stored->getStringAttribute ("deviceType"), "JACK");
        EXPECT_EQ (stored->getStringAttribute ("audioOutputDeviceName"), juce::String());
    }

    for (const bool serverRuns : { false, true })
    {
        SCOPED_TRACE (serverRuns ? "with a JACK device" : "still without one");
        juce::AudioDeviceManager devices;
        devices.addAudioDeviceType (std::make_unique<FakeType> ("ALSA", juce::StringArray { "default" }));
        devices.addAudioDeviceType (std::make_unique<FakeType> ("JACK", serverRuns ? juce::StringArray { "system" } : juce::StringArray()));
        auto sentence = start (devices, *stored);
        showDeviceTypeInUse (devices);
        if (sentence.isEmpty())
            sentence = describeSilence (devices);
        EXPECT_EQ (devices.getCurrentAudioDeviceType(), "JACK");
        EXPECT_FALSE (sentence.contains ("\"\""));
        if (serverRuns)
        {
            EXPECT_EQ (sentence, juce::String());
            ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
            EXPECT_EQ (devices.getAudioDeviceSetup().outputDeviceName, "system");
            ASSERT_NE (devices.createStateXml(), nullptr);
            EXPECT_EQ (devices.createStateXml()->getStringAttribute ("deviceType"), "JACK") << "the choice is kept";
        }
        else
        {
            EXPECT_EQ (sentence, "No audio device was found (JACK), so Delvox is silent; choose a device in Options > Audio Settings.");
        }
    }
}
