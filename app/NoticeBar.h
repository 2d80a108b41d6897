#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace delvox
{
/** A bar under the window's title that tells the user one thing in a sentence (a device that did
    not open, ...), with an optional button that leads to where it can be put right and one that
    closes the bar. Its height follows the sentence, wrapped to the window's width.
*/
class NoticeBar : public juce::Component
{
public:
    NoticeBar();

    /** Shows the sentence; with an action name, a button of that name runs the action. */
    void show (const juce::String& sentence, const juce::String& actionName = {}, std::function<void()> action = {});

    /** Hides the bar, or only when it still shows this sentence. */
    void dismiss();
    void dismiss (const juce::String& sentence);

    juce::String getText() const { return text; }

    /** The height the bar takes at this width; 0 while it is hidden. */
    int getHeightForWidth (int width) const;

    /** Called when the bar appears, goes or changes its sentence, for the window to lay out again. */
    std::function<void()> onChange;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::TextLayout layoutText (int width) const;

    juce::String text;
    juce::TextButton actionButton, closeButton { "Dismiss" };
    std::function<void()> action;

    JUCE_DECLARE_NON_COPYABLE (NoticeBar)
};

/** The bar under the window's title while the audio input is muted against a feedback loop, with
    a button that opens the audio settings.
*/
class MuteBar : public juce::Component
{
public:
    static constexpr int height = 30;

    MuteBar();

    std::function<void()> onSettings;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Label text { {}, "Input muted to avoid feedback" };
    juce::TextButton settings { "Settings..." };

    JUCE_DECLARE_NON_COPYABLE (MuteBar)
};
} // namespace delvox
