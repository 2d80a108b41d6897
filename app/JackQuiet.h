#pragma once

namespace delvox
{
/** While it exists, libjack's error and info messages are dropped instead of printed: they tell a
    user without a JACK server that none answers ("Cannot connect to server socket", ...), once
    for the first start's probe and again for each of JUCE's device scans, although the
    application simply goes on with ALSA. libjack's own printing comes back when it ends.
    Nothing happens where libjack is missing, or on other systems than Linux.
*/
class ScopedJackQuiet
{
public:
    ScopedJackQuiet();
    ~ScopedJackQuiet();

    ScopedJackQuiet (const ScopedJackQuiet&) = delete;
    ScopedJackQuiet& operator= (const ScopedJackQuiet&) = delete;

private:
    void* library = nullptr;
};
} // namespace delvox
