#pragma once

#include <juce_core/juce_core.h>

namespace delvox
{
/** The audio device the application asks for when no device set-up has been saved: the first
    JACK client with ports (usually "system") when a JACK server is running, otherwise nothing,
    which leaves the choice to JUCE (ALSA on Linux, WASAPI on Windows). A saved set-up always wins.
*/
juce::String preferredDefaultDeviceName();
} // namespace delvox
