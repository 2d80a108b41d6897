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
    window.setName (plainTitle + " - " + file.getFileNameWithoutExtension());
    startTimer (100);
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
