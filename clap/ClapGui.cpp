#include "clap/ClapGui.h"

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
} // namespace delvox::clap
