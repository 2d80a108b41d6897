#pragma once

#include "core/PluginProcessor.h"

#include <clap/ext/gui.h>

#include <functional>
#include <memory>

// The editor inside a CLAP host's window (X11 on Linux, Win32 on Windows), at fixed sizes: the
// editor's own at the zoom in use, times the host's scale. The zoom menu resizes it and asks the
// host to follow.
namespace delvox::clap
{
#if JUCE_WINDOWS
inline constexpr const char* windowApi = CLAP_WINDOW_API_WIN32;
#else
inline constexpr const char* windowApi = CLAP_WINDOW_API_X11;
#endif

class EditorWindow : private juce::Component,
                     private juce::ComponentListener
{
public:
    // requestResize: the host's request_resize, called with each new size on screen.
    EditorWindow (OrvanelDemoAudioProcessor& processor, std::function<void (uint32_t, uint32_t)> requestResize);
    ~EditorWindow() override;

    bool setParent (const clap_window_t& window);
    void setHostScale (double scale);
    juce::Rectangle<int> getSizeOnScreen() const;
    void setShown (bool shouldShow);

private:
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    void componentMovedOrResized (juce::Component&, bool, bool) override { followEditor(); }
    void followEditor();

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::function<void (uint32_t, uint32_t)> requestResize;
    juce::Rectangle<int> lastSize;
    bool scalingForHost = false;
};
} // namespace delvox::clap
