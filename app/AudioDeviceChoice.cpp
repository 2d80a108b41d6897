#include "app/AudioDeviceChoice.h"

#include <juce_audio_devices/juce_audio_devices.h>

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
} // namespace delvox
