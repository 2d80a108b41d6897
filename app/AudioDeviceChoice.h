#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace delvox
{
/** The audio device the application asks for when no device set-up has been saved: the first
    JACK client with ports (usually "system") when a JACK server is running, otherwise nothing,
    which leaves the choice to JUCE (ALSA on Linux, WASAPI on Windows). A saved set-up always wins.
*/
juce::String preferredDefaultDeviceName();

/** At start, after JUCE has tried the set-up saved in the settings ("audioSetup"): where it did
    not open, tries it once more to learn why, then opens the default devices of the same device
    type, in its shared mode for WASAPI's exclusive and low-latency modes (JUCE's own fallback
    stays in the failing mode). Nothing here becomes the saved choice: the settings keep the
    user's set-up until they pick another. Returns the sentence that tells the user, or nothing
    when the saved set-up is open.
*/
juce::String openSavedDeviceOrFallBack (juce::AudioDeviceManager& devices, const juce::XmlElement& saved,
                                        int inputChannels, int outputChannels);

/** Why no audio device is open, as the sentence that tells the user (no device of the type in use
    was found, none is chosen, or none opened); nothing while a device is open.
*/
juce::String describeSilence (juce::AudioDeviceManager& devices);

/** JUCE leaves the device type empty when no type has a device, so the audio settings would show
    none; this names the type that is used then (the first: ALSA on Linux, WASAPI on Windows).
*/
void showDeviceTypeInUse (juce::AudioDeviceManager& devices);

/** Watches the device manager after start: when a change leaves no device open although the user
    chose one (a device or device type picked in the settings that does not open, a device
    unplugged), tells the user, with JUCE's reason where a new type's default device fails; when a
    device opens, takes back what it said, the start's sentence (told) included.
*/
class DeviceWatch : private juce::ChangeListener
{
public:
    DeviceWatch (juce::AudioDeviceManager& devices, std::function<void (const juce::String&)> tell,
                 std::function<void (const juce::String&)> takeBack, const juce::String& told = {});
    ~DeviceWatch() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    juce::String describeState() const;

    juce::AudioDeviceManager& devices;
    std::function<void (const juce::String&)> tell, takeBack;
    juce::String lastState, lastSentence;

    JUCE_DECLARE_NON_COPYABLE (DeviceWatch)
};
} // namespace delvox
