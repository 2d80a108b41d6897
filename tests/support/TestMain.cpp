#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/EditorZoom.h"

namespace
{
// JUCE's message manager and GUI statics live for the whole run and are torn down after the
// last test, as an application would. The editor's zoom is kept in a file of the run's own, not
// in the user's.
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        EditorZoom::useSettingsFile (zoomSettings.getFile());
    }

    void TearDown() override
    {
        EditorZoom::useSettingsFile ({});
        juce.reset();
    }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
    juce::TemporaryFile zoomSettings { ".settings" };
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
