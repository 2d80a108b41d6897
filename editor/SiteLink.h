#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** An invisible strip over the artwork that opens the maker's home page in the user's web
    browser. Where no browser can be started (on Linux: no xdg-open or x-www-browser on the PATH,
    or the one found fails) a bubble in the window says so and gives the
    address; the program that opens the browser is waited for, so it leaves no defunct process.
    Only a left-click opens the page.
*/
class SiteLink : public juce::HyperlinkButton,
                 private juce::Timer
{
public:
    using juce::HyperlinkButton::HyperlinkButton;
    ~SiteLink() override;

    /** The program that opens a web page here, or an empty string where there is none (always
        empty off Linux, where the system's own call is used).
    */
    static juce::String findBrowserOpener();

    /** What the bubble says when no browser can be started. */
    juce::String describeMissingBrowser() const;

protected:
    void clicked() override;

    // A right-click is not a click on the link: it opens the panel's menu.
    void clicked (const juce::ModifierKeys& modifiers) override;

private:
    void timerCallback() override;
    void showMissingBrowser();

    std::unique_ptr<juce::ChildProcess> opener;
};
