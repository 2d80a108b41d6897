#include "app/ApplicationWindow.h"

#include "editor/PluginEditor.h"

#include <iostream>

namespace delvox
{
ApplicationWindow::~ApplicationWindow()
{
    // Before the notice goes, so the base class lays out no bar that is gone.
    notice.onChange = nullptr;
    juce::Component::removeChildComponent (&notice);
    noticeAdded = false;
}

int ApplicationWindow::getNoticeHeight() const
{
    if (! noticeAdded)
        return 0;

    // The content's width is the editor's; the window's follows it.
    auto* content = getContentComponent();
    const auto width = content != nullptr ? content->getWidth() : getWidth();
    return notice.getHeightForWidth (width);
}

juce::BorderSize<int> ApplicationWindow::getContentComponentBorder()
{
    auto border = juce::StandaloneFilterWindow::getContentComponentBorder();
    border.setTop (border.getTop() + getNoticeHeight());
    return border;
}

void ApplicationWindow::resized()
{
    juce::StandaloneFilterWindow::resized();

    if (noticeAdded)
    {
        const auto border = getContentComponentBorder();
        const auto height = getNoticeHeight();
        notice.setBounds (border.getLeft(), border.getTop() - height, getWidth() - border.getLeftAndRight(), height);
    }

    // A window grown by a zoom or a notice would reach past the screen's edge.
    if (isVisible())
        keepOnScreen();
}

void ApplicationWindow::layOutAgain()
{
    // The window takes the content's size plus its borders, the notice now among them.
    if (auto* content = getContentComponent())
        setSize (content->getWidth() + getContentComponentBorder().getLeftAndRight(),
                 content->getHeight() + getContentComponentBorder().getTopAndBottom());
    resized();
    repaint();
}

void ApplicationWindow::showNotice (const juce::String& sentence, bool offerAudioSettings)
{
    // Also for a terminal it was started from, where the window may not be seen.
    std::cerr << JucePlugin_Name << ": " << sentence << std::endl;

    if (! noticeAdded)
    {
        noticeAdded = true;
        juce::Component::addChildComponent (notice);
        notice.onChange = [this]
        { layOutAgain(); };
    }

    if (offerAudioSettings)
        notice.show (sentence, "Audio settings...", [this]
                     { pluginHolder->showAudioSettingsDialog(); });
    else
        notice.show (sentence);
}

void ApplicationWindow::withdrawNotice (const juce::String& sentence)
{
    notice.dismiss (sentence);
}

void ApplicationWindow::keepOnScreen()
{
    const auto bounds = getBounds();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (bounds);
    if (display == nullptr)
        return;

    const auto area = display->userArea;
    const auto x = juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - bounds.getWidth()), bounds.getX());
    const auto y = juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - bounds.getHeight()), bounds.getY());
    if (x != bounds.getX() || y != bounds.getY())
        setTopLeftPosition (x, y);
}

void ApplicationWindow::fitZoomToScreen()
{
    if (auto* processor = getAudioProcessor())
        if (auto* editor = dynamic_cast<OrvanelDemoAudioProcessorEditor*> (processor->getActiveEditor()))
            editor->getZoom().lowerToFitScreen();
}

void ApplicationWindow::childrenChanged()
{
    juce::StandaloneFilterWindow::childrenChanged();
    // JUCE makes a new mute bar with each new content (also at "Reset to default state").
    fitMuteBarText();
}

void ApplicationWindow::fitMuteBarText()
{
    auto* content = getContentComponent();
    if (content == nullptr)
        return;

    for (auto* child : content->getChildren())
        for (auto* grandChild : child->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (grandChild); label != nullptr && label->getName() == "notification")
            {
                label->setText ("Input muted to avoid feedback", juce::dontSendNotification);
                label->setMinimumHorizontalScale (0.7f);
            }
}
} // namespace delvox
