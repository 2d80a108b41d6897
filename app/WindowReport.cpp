#include "app/WindowReport.h"

#include "app/NoticeBar.h"

#include <typeinfo>

namespace delvox
{
namespace
{
juce::String quotedText (const juce::String& text)
{
    return "\"" + text.replace ("\n", " ") + "\"";
}

// What a component says, or nothing.
juce::String describeContent (juce::Component& component)
{
    if (auto* notice = dynamic_cast<NoticeBar*> (&component))
        return "notice " + quotedText (notice->getText());
    if (auto* label = dynamic_cast<juce::Label*> (&component))
        return "label " + quotedText (label->getText());
    if (auto* button = dynamic_cast<juce::Button*> (&component))
        return "button " + quotedText (button->getTitle().isNotEmpty() ? button->getTitle() : button->getButtonText())
             + (button->getClickingTogglesState() ? (button->getToggleState() ? " on" : " off") : "");
    if (auto* list = dynamic_cast<juce::FileListComponent*> (&component); list != nullptr && list->getModel() != nullptr)
    {
        auto& rows = *list->getModel();
        juce::StringArray names;
        for (int row = 0; row < rows.getNumRows(); ++row)
            names.add (quotedText (rows.getNameForRow (row)));
        return "files " + names.joinIntoString (" ");
    }
    if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (&component))
        return "folder " + quotedText (browser->getRoot().getFullPathName());
    if (auto* handler = component.getAccessibilityHandler(); handler != nullptr && handler->getValueInterface() != nullptr
                                                             && dynamic_cast<juce::Slider*> (&component) != nullptr)
        return "control " + quotedText (handler->getTitle() + " " + handler->getValueInterface()->getCurrentValueAsString());
    // Menu items and the like, whose words are drawn.
    if (auto* handler = component.getAccessibilityHandler(); handler != nullptr && handler->getTitle().isNotEmpty())
        return "item " + quotedText (handler->getTitle());
    return {};
}

// In screen pixels, which the desktop's scale makes of the components' own.
juce::Rectangle<int> onScreen (juce::Rectangle<int> bounds)
{
    return (bounds.toFloat() * juce::Desktop::getInstance().getGlobalScaleFactor()).getSmallestIntegerContainer();
}

void describeChildren (juce::Component& window, juce::Component& parent, int depth, juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (! child->isVisible())
            continue;

        const auto bounds = onScreen (window.getLocalArea (child, child->getLocalBounds()));
        const auto name = child->getName().isNotEmpty() ? child->getName() : juce::String (typeid (*child).name());
        text << juce::String::repeatedString ("  ", depth) << bounds.getX() << " " << bounds.getY() << " "
             << bounds.getWidth() << " " << bounds.getHeight() << " " << name;
        if (const auto content = describeContent (*child); content.isNotEmpty())
            text << " " << content;
        if (child->hasKeyboardFocus (false))
            text << " focused";
        text << "\n";
        describeChildren (window, *child, depth + 1, text);
    }
}
} // namespace

WindowReport::WindowReport (const juce::File& f) : file (f)
{
    startTimer (200);
}

WindowReport::~WindowReport() { stopTimer(); }

juce::String WindowReport::describeWindows()
{
    juce::String text;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent (i);
        if (window == nullptr || ! window->isVisible())
            continue;

        const auto bounds = onScreen (window->getScreenBounds());
        text << "window " << quotedText (window->getName()) << " " << bounds.getX() << " " << bounds.getY() << " "
             << bounds.getWidth() << " " << bounds.getHeight() << " scale " << juce::String (desktop.getGlobalScaleFactor(), 3);
        if (auto* document = dynamic_cast<juce::DocumentWindow*> (window))
            text << " titlebar " << onScreen ({ 0, 0, 1, document->getTitleBarHeight() }).getHeight();
        if (window->getDescription().isNotEmpty())
            text << " says " << quotedText (window->getDescription());
        text << "\n";
        describeChildren (*window, *window, 1, text);
    }
    return text;
}

void WindowReport::timerCallback()
{
    const auto text = describeWindows();
    if (text == lastText)
        return;

    lastText = text;
    // Whole or not at all, for a reader that may look at any moment.
    juce::TemporaryFile temporary (file);
    if (temporary.getFile().replaceWithText (text, false, false, "\n"))
        temporary.overwriteTargetFileWithTemporary();
}
} // namespace delvox
