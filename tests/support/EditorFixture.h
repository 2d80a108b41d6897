#pragma once

#include <gtest/gtest.h>

#include "editor/PluginEditor.h"
#include "tests/support/Render.h"

namespace delvox::test
{
// The editor's children in their order, looked up by position so tests use the editor as JUCE
// hands it to a host.
struct EditorView
{
    explicit EditorView (juce::AudioProcessorEditor& e) : editor (e) {}

    juce::Component& child (int index) const { return *editor.getChildComponent (index); }
    juce::ImageComponent& background() const { return dynamic_cast<juce::ImageComponent&> (child (0)); }
    juce::Slider& slider (int index) const { return dynamic_cast<juce::Slider&> (child (1 + index)); }
    juce::Slider& drive() const { return slider (0); }
    juce::Slider& output() const { return slider (1); }
    juce::ImageButton& link() const { return dynamic_cast<juce::ImageButton&> (child (6)); }
    juce::HyperlinkButton& bottomStrip() const { return dynamic_cast<juce::HyperlinkButton&> (child (7)); }
    juce::HyperlinkButton& topStrip() const { return dynamic_cast<juce::HyperlinkButton&> (child (8)); }

    juce::AudioProcessorEditor& editor;
};

// Runs the message loop long enough for asynchronous slider notifications to arrive.
inline void pumpMessages (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

class EditorFixture : public ::testing::Test
{
protected:
    std::unique_ptr<juce::AudioProcessorEditor> openEditor()
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        pumpMessages();
        return editor;
    }

    void closeEditor (std::unique_ptr<juce::AudioProcessorEditor>& editor)
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    float value (const char* id) { return getParameter (processor, id); }

    OrvanelDemoAudioProcessor processor;
};
} // namespace delvox::test
