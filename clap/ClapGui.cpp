#include "clap/ClapGui.h"

#include <atomic>
#include <cstring>

namespace delvox::clap
{
EditorWindow::EditorWindow (OrvanelDemoAudioProcessor& processor, std::function<void (uint32_t, uint32_t)> resize)
    : editor (processor.createEditor()), requestResize (std::move (resize))
{
    setOpaque (true);
    addAndMakeVisible (*editor);
    lastSize = getSizeOnScreen();
    setSize (lastSize.getWidth(), lastSize.getHeight());
    editor->addComponentListener (this);
}

EditorWindow::~EditorWindow()
{
    editor->removeComponentListener (this);
    editor.reset();
}

bool EditorWindow::setParent (const clap_window_t& window)
{
    if (window.api == nullptr || std::strcmp (window.api, windowApi) != 0)
        return false;
#if JUCE_WINDOWS
    addToDesktop (0, window.win32);
#else
    addToDesktop (0, reinterpret_cast<void*> (window.x11));
#endif
    setVisible (true);
    return true;
}

// The host asks for its scale and then reads the size: it is not asked to resize for it.
void EditorWindow::setHostScale (double scale)
{
    const juce::ScopedValueSetter<bool> fromHost (scalingForHost, true);
    editor->setScaleFactor ((float) scale);
    followEditor();
}

// The editor scales by its transform, which it reports neither as a move nor as a resize of its
// bounds: its size on screen is its bounds seen from here.
juce::Rectangle<int> EditorWindow::getSizeOnScreen() const { return getLocalArea (editor.get(), editor->getLocalBounds()); }

void EditorWindow::setShown (bool shouldShow) { setVisible (shouldShow); }

void EditorWindow::followEditor()
{
    const auto size = getSizeOnScreen();
    if (size.getWidth() == lastSize.getWidth() && size.getHeight() == lastSize.getHeight())
        return;
    lastSize = size;
    setSize (size.getWidth(), size.getHeight());
    if (requestResize && ! scalingForHost)
        requestResize ((uint32_t) size.getWidth(), (uint32_t) size.getHeight());
}

namespace
{
std::atomic<std::uint64_t> marksPosted { 0 }, marksDelivered { 0 };

// Posted behind every message waiting: once it runs, they have run.
struct Mark : juce::MessageManager::MessageBase
{
    explicit Mark (std::uint64_t n) : number (n) {}
    void messageCallback() override { marksDelivered.store (number); }
    const std::uint64_t number;
};
} // namespace

void dispatchPendingMessages()
{
#if JUCE_LINUX || JUCE_BSD
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || ! messages->isThisTheMessageThread())
        return;
    const auto mark = ++marksPosted;
    (new Mark (mark))->post();
    // Each pass runs the messages and window events that are ready; while a message waits, none
    // sleeps. The bound keeps a host's timer short when messages keep coming.
    for (int pass = 0; pass < 256 && marksDelivered.load() < mark; ++pass)
        messages->runDispatchLoopUntil (0);
#endif
}
} // namespace delvox::clap
