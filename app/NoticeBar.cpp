#include "app/NoticeBar.h"

namespace delvox
{
namespace
{
constexpr int margin = 6;
constexpr int buttonHeight = 22;
const juce::Colour background = juce::Colours::lightgoldenrodyellow;
const juce::Colour edge = juce::Colours::darkgoldenrod;

// Both bars: a pale yellow area over a darker line; what is left for the text.
juce::Rectangle<int> paintBar (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour (edge);
    g.fillRect (area.removeFromBottom (1));
    g.setColour (background);
    g.fillRect (area);
    return area;
}
} // namespace

NoticeBar::NoticeBar()
{
    setOpaque (true);
    addAndMakeVisible (actionButton);
    addAndMakeVisible (closeButton);
    actionButton.onClick = [this]
    {
        if (action)
            action();
    };
    closeButton.onClick = [this]
    { dismiss(); };
    setVisible (false);
}

void NoticeBar::show (const juce::String& sentence, const juce::String& actionName, std::function<void()> newAction)
{
    text = sentence;
    action = std::move (newAction);
    actionButton.setButtonText (actionName);
    actionButton.setVisible (actionName.isNotEmpty());
    setVisible (true);
    resized();
    repaint();
    if (onChange)
        onChange();
}

void NoticeBar::dismiss()
{
    if (! isVisible())
        return;

    setVisible (false);
    text.clear();
    action = nullptr;
    if (onChange)
        onChange();
}

void NoticeBar::dismiss (const juce::String& sentence)
{
    if (text == sentence)
        dismiss();
}

juce::TextLayout NoticeBar::layoutText (int width) const
{
    juce::AttributedString string (text);
    string.setFont (juce::Font (14.0f));
    string.setColour (juce::Colours::black);
    string.setWordWrap (juce::AttributedString::byWord);
    juce::TextLayout layout;
    layout.createLayout (string, (float) juce::jmax (1, width - 2 * margin));
    return layout;
}

int NoticeBar::getHeightForWidth (int width) const
{
    if (! isVisible())
        return 0;

    return margin + (int) std::ceil (layoutText (width).getHeight()) + margin + buttonHeight + margin + 1;
}

void NoticeBar::paint (juce::Graphics& g)
{
    const auto area = paintBar (g, getLocalBounds());
    layoutText (getWidth()).draw (g, area.reduced (margin).toFloat());
}

MuteBar::MuteBar()
{
    setOpaque (true);
    text.setColour (juce::Label::textColourId, juce::Colours::black);
    text.setMinimumHorizontalScale (0.7f);
    settings.onClick = [this]
    {
        if (onSettings)
            onSettings();
    };
    addAndMakeVisible (text);
    addAndMakeVisible (settings);
    setVisible (false);
}

void MuteBar::paint (juce::Graphics& g) { paintBar (g, getLocalBounds()); }

void MuteBar::resized()
{
    auto area = getLocalBounds().reduced (5);
    settings.setBounds (area.removeFromRight (70));
    text.setBounds (area);
}

void NoticeBar::resized()
{
    auto row = getLocalBounds().withTrimmedBottom (1).reduced (margin).removeFromBottom (buttonHeight);
    closeButton.setBounds (row.removeFromRight (70));
    row.removeFromRight (margin);
    actionButton.setBounds (row.removeFromRight (juce::jmin (row.getWidth(), 130)));
}
} // namespace delvox
