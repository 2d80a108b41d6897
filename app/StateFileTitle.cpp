#include "app/StateFileTitle.h"

namespace delvox
{
void StateFileTitle::loaded (const juce::File& file, juce::AudioProcessor& newProcessor)
{
    if (processor == nullptr)
        plainTitle = window.getName();
    processor = &newProcessor;
    values.clear();
    for (auto* parameter : processor->getParameters())
        values.push_back (parameter->getValue());
    window.setName (fittingTitle (file.getFileNameWithoutExtension()));
    startTimer (100);
}

juce::String StateFileTitle::fittingTitle (const juce::String& name) const
{
    // As JUCE's title bar places its text: centred in a font of 0.65 of the bar's height, moved
    // left where it would reach the buttons on the right (less an eighth of their distance from
    // the left edge); the Options button at the left lies over it.
    const auto bar = window.getTitleBarArea();
    auto left = 0, right = bar.getWidth() - 6;
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->isVisible() && button->getY() < bar.getBottom())
        {
            const auto x = button->getX() - bar.getX();
            if (x < bar.getWidth() / 2)
                left = juce::jmax (left, x + button->getWidth());
            else
                right = juce::jmin (right, x - x / 8);
        }

    const juce::Font font ((float) bar.getHeight() * 0.65f, juce::Font::plain);
    const auto fits = [&] (const juce::String& text)
    {
        const auto width = font.getStringWidth (text);
        auto x = juce::jmax (6, (bar.getWidth() - width) / 2);
        if (x + width > right)
            x = right - width;
        return x >= left + 4;
    };

    if (const auto full = plainTitle + " - " + name; fits (full))
        return full;
    if (fits (name))
        return name;
    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    auto shortened = name;
    while (shortened.length() > 1 && ! fits (shortened + ellipsis))
        shortened = shortened.dropLastCharacters (1);
    return shortened.trimEnd() + ellipsis;
}

void StateFileTitle::forget()
{
    stopTimer();
    if (processor == nullptr)
        return;
    processor = nullptr;
    window.setName (plainTitle);
}

void StateFileTitle::timerCallback()
{
    const auto& parameters = processor->getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        if ((size_t) i >= values.size() || parameters[i]->getValue() != values[(size_t) i])
            return forget();
}
} // namespace delvox
