#include "editor/SiteLink.h"

#include <juce_gui_extra/juce_gui_extra.h>

SiteLink::~SiteLink()
{
    // A process still starting the browser goes on on its own.
    if (opener != nullptr)
        opener->waitForProcessToFinish (0);
}

juce::String SiteLink::findBrowserOpener()
{
#if JUCE_LINUX || JUCE_BSD
    const auto path = juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"), ":", {});
    // Not Debian's sensible-browser: a package whose programs name it must depend on sensible-utils.
    for (const auto* name : { "xdg-open", "x-www-browser" })
        for (const auto& folder : path)
            if (const auto program = juce::File::createFileWithoutCheckingPath (folder).getChildFile (name);
                folder.startsWithChar ('/') && program.existsAsFile() && program.hasReadAccess())
                return program.getFullPathName();
#endif
    return {};
}

juce::String SiteLink::describeMissingBrowser() const
{
    return "No web browser could be started to open " + getURL().toString (false) + ".";
}

void SiteLink::showMissingBrowser()
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    // Deletes itself when it has faded out.
    auto* bubble = new juce::BubbleMessageComponent();
    bubble->setName ("browser missing");
    parent->addChildComponent (bubble);
    juce::AttributedString message (describeMissingBrowser());
    message.setColour (juce::Colours::white);
    message.setJustification (juce::Justification::centred);
    bubble->showAt (this, message, 5000, true, true);
}

void SiteLink::clicked (const juce::ModifierKeys& modifiers)
{
    if (! modifiers.isPopupMenu())
        clicked();
}

void SiteLink::clicked()
{
#if JUCE_LINUX || JUCE_BSD
    const auto program = findBrowserOpener();
    if (program.isEmpty())
    {
        showMissingBrowser();
        return;
    }

    if (opener != nullptr && opener->isRunning())
        return;

    opener = std::make_unique<juce::ChildProcess>();
    if (opener->start (juce::StringArray { program, getURL().toString (false) }, 0))
        startTimer (250);
    else
        showMissingBrowser();
#else
    juce::HyperlinkButton::clicked();
#endif
}

void SiteLink::timerCallback()
{
    // isRunning() collects the process once it has ended; one that failed found no browser to start
    // (xdg-open is there on systems that have none).
    if (opener != nullptr && opener->isRunning())
        return;

    stopTimer();
    if (opener != nullptr && opener->getExitCode() != 0)
        showMissingBrowser();
    opener = nullptr;
}
