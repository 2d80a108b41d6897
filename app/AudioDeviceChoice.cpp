#include "app/AudioDeviceChoice.h"

namespace delvox
{
juce::String preferredDefaultDeviceName()
{
    // Null where JUCE is built without JACK; scanning never starts a server and finds nothing
    // when libjack is missing or no server answers.
    std::unique_ptr<juce::AudioIODeviceType> jack (juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    if (jack == nullptr)
        return {};

    jack->scanForDevices();
    const auto outputs = jack->getDeviceNames (false);
    const auto inputs = jack->getDeviceNames (true);

    // The first client that both records and plays, else the first that plays.
    for (const auto& name : outputs)
        if (inputs.contains (name))
            return name;

    return outputs.isEmpty() ? juce::String() : outputs[0];
}

namespace
{
const juce::String whereToChoose = "choose a device in Options > Audio Settings";

// A device as the user knows it: its name (the output's, else the input's) and its type.
juce::String nameDevice (const juce::String& type, const juce::String& input, const juce::String& output)
{
    const auto name = output.isNotEmpty() ? output : input;
    return "\"" + name + "\" (" + type + ")";
}

juce::String nameCurrentDevice (juce::AudioDeviceManager& devices)
{
    const auto setup = devices.getAudioDeviceSetup();
    return nameDevice (devices.getCurrentAudioDeviceType(), setup.inputDeviceName, setup.outputDeviceName);
}

juce::String plainReason (const juce::String& reason)
{
    const auto trimmed = reason.trim().trimCharactersAtEnd (".");
    return trimmed.isNotEmpty() ? trimmed : juce::String ("no reason given");
}

bool hasType (juce::AudioDeviceManager& devices, const juce::String& type)
{
    for (auto* t : devices.getAvailableDeviceTypes())
        if (t->getTypeName() == type)
            return true;
    return false;
}

// WASAPI's exclusive and low-latency modes are "Windows Audio (... Mode)"; the shared one is
// "Windows Audio". Other types have one mode.
juce::String sharedModeOf (const juce::String& type)
{
    const juce::String wasapi = "Windows Audio";
    return type.startsWith (wasapi + " (") ? wasapi : type;
}
} // namespace

juce::String openSavedDeviceOrFallBack (juce::AudioDeviceManager& devices, const juce::XmlElement& saved,
                                        int inputChannels, int outputChannels)
{
    // The attributes JUCE's device manager writes, and reads back in initialise().
    const auto savedType = saved.getStringAttribute ("deviceType");
    const auto legacyName = saved.getStringAttribute ("audioDeviceName");
    const auto savedInput = saved.getStringAttribute ("audioInputDeviceName", legacyName);
    const auto savedOutput = saved.getStringAttribute ("audioOutputDeviceName", legacyName);

    const auto isOpenAsSaved = [&]
    {
        const auto setup = devices.getAudioDeviceSetup();
        return devices.getCurrentAudioDevice() != nullptr
            && (savedType.isEmpty() || devices.getCurrentAudioDeviceType() == savedType)
            && (savedInput.isEmpty() || setup.inputDeviceName == savedInput)
            && (savedOutput.isEmpty() || setup.outputDeviceName == savedOutput);
    };

    if (isOpenAsSaved())
        return {};

    // A device type chosen while it had no device (JACK before its server ran) names no device:
    // none failed. The type's default device opens, as choosing the type opens it; where the type
    // still has none, the start tells that no device of it was found.
    if (savedInput.isEmpty() && savedOutput.isEmpty())
    {
        if (auto* type = devices.getCurrentDeviceTypeObject();
            type != nullptr && (savedType.isEmpty() || devices.getCurrentAudioDeviceType() == savedType))
        {
            auto setup = devices.getAudioDeviceSetup();
            setup.outputDeviceName = type->getDeviceNames (false)[type->getDefaultDeviceIndex (false)];
            setup.inputDeviceName = type->getDeviceNames (true)[type->getDefaultDeviceIndex (true)];
            if (setup.outputDeviceName.isNotEmpty() || setup.inputDeviceName.isNotEmpty())
                devices.setAudioDeviceSetup (setup, false);
        }
        return {};
    }

    // JUCE's start dropped the reason; a second try gives it (and may simply succeed). Without a
    // fallback of its own this keeps the saved set-up as the one to store.
    const auto reason = devices.initialise (inputChannels, outputChannels, &saved, false);
    if (reason.isEmpty() && isOpenAsSaved())
        return {};

    const auto failed = nameDevice (savedType.isNotEmpty() ? savedType : devices.getCurrentAudioDeviceType(),
                                    savedInput, savedOutput);

    // The type's default devices at the saved rate and buffer size. Neither call makes them the
    // user's choice, so the saved set-up is what gets stored.
    const auto type = devices.getCurrentAudioDeviceType();
    const auto shared = sharedModeOf (type);
    if (shared != type && hasType (devices, shared))
        devices.setCurrentAudioDeviceType (shared, false);

    juce::AudioDeviceManager::AudioDeviceSetup fallback;
    fallback.sampleRate = saved.getDoubleAttribute ("audioDeviceRate");
    fallback.bufferSize = saved.getIntAttribute ("audioDeviceBufferSize");
    devices.initialise (inputChannels, outputChannels, nullptr, false, {}, &fallback);

    const auto start = "The audio device " + failed + " could not be opened (" + plainReason (reason) + ")";
    if (devices.getCurrentAudioDevice() == nullptr)
        return start + " and neither could the default one, so Delvox is silent; " + whereToChoose + ".";

    return start + ", so Delvox plays through " + nameCurrentDevice (devices) + " instead; to change that, "
         + whereToChoose + ".";
}

juce::String describeSilence (juce::AudioDeviceManager& devices)
{
    if (devices.getCurrentAudioDevice() != nullptr)
        return {};

    const auto type = devices.getCurrentAudioDeviceType();
    const auto silent = ", so Delvox is silent; " + whereToChoose + ".";
    auto* typeObject = devices.getCurrentDeviceTypeObject();
    if (typeObject == nullptr || (typeObject->getDeviceNames (false).isEmpty() && typeObject->getDeviceNames (true).isEmpty()))
        return "No audio device was found" + (type.isNotEmpty() ? " (" + type + ")" : juce::String()) + silent;

    const auto setup = devices.getAudioDeviceSetup();
    if (setup.outputDeviceName.isEmpty() && setup.inputDeviceName.isEmpty())
        return "No audio device is chosen" + silent;

    return "No audio device of " + type + " is open" + silent;
}

void showDeviceTypeInUse (juce::AudioDeviceManager& devices)
{
    const auto& types = devices.getAvailableDeviceTypes();
    if (devices.getCurrentAudioDeviceType().isEmpty() && ! types.isEmpty())
        devices.setCurrentAudioDeviceType (types.getFirst()->getTypeName(), false);
}

DeviceWatch::DeviceWatch (juce::AudioDeviceManager& d, std::function<void (const juce::String&)> tellUser,
                          std::function<void (const juce::String&)> takeBackSentence, const juce::String& told)
    : devices (d),
      tell (std::move (tellUser)),
      takeBack (std::move (takeBackSentence)),
      lastState (describeState()),
      lastSentence (told)
{
    devices.addChangeListener (this);
}

DeviceWatch::~DeviceWatch()
{
    devices.removeChangeListener (this);
}

juce::String DeviceWatch::describeState() const
{
    const auto setup = devices.getAudioDeviceSetup();
    return devices.getCurrentAudioDeviceType() + "\n" + setup.inputDeviceName + "\n" + setup.outputDeviceName
         + "\n" + (devices.getCurrentAudioDevice() != nullptr ? "open" : "closed");
}

void DeviceWatch::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Change messages also come for changes that leave the device as it was, and for the retry
    // below; only a new state counts.
    const auto previousType = lastState.upToFirstOccurrenceOf ("\n", false, false);
    auto state = describeState();
    if (state == lastState)
        return;
    lastState = state;

    if (devices.getCurrentAudioDevice() != nullptr)
    {
        takeBack (lastSentence);
        return;
    }

    // A device type without devices (JACK without a server): named, as at start.
    const auto type = devices.getCurrentAudioDeviceType();
    auto* typeObject = devices.getCurrentDeviceTypeObject();
    if (typeObject == nullptr || (typeObject->getDeviceNames (false).isEmpty() && typeObject->getDeviceNames (true).isEmpty()))
    {
        lastSentence = describeSilence (devices);
        tell (lastSentence);
        return;
    }

    // "<< none >>" chosen in the settings closes the device on purpose.
    if (const auto chosen = devices.createStateXml(); chosen != nullptr
                                                      && chosen->getStringAttribute ("audioOutputDeviceName").isEmpty()
                                                      && chosen->getStringAttribute ("audioInputDeviceName").isEmpty())
        return;

    // A device that fails to open leaves no name behind. JUCE's settings tell why when a device
    // was picked, but say nothing when a new device type's default device fails: that one is
    // tried once more for the reason.
    juce::String reason, device;
    if (type != previousType)
    {
        auto setup = devices.getAudioDeviceSetup();
        setup.outputDeviceName = typeObject->getDeviceNames (false)[typeObject->getDefaultDeviceIndex (false)];
        setup.inputDeviceName = typeObject->getDeviceNames (true)[typeObject->getDefaultDeviceIndex (true)];
        device = nameDevice (type, setup.inputDeviceName, setup.outputDeviceName);
        reason = setup.outputDeviceName.isEmpty() && setup.inputDeviceName.isEmpty()
                   ? juce::String ("no device found")
                   : devices.setAudioDeviceSetup (setup, false);
        lastState = describeState();
        if (devices.getCurrentAudioDevice() != nullptr)
            return;
    }

    lastSentence = device.isNotEmpty() ? "The audio device " + device + " could not be opened (" + plainReason (reason)
                                             + "), so Delvox is silent; " + whereToChoose + "."
                                       : "No audio device of " + type + " is open, so Delvox is silent; " + whereToChoose + ".";
    tell (lastSentence);
}
} // namespace delvox
