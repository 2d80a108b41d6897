// The application: JUCE's standalone plug-in client (window, device handling, settings file), with
// the device choice of a first start made here.
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "app/AudioDeviceChoice.h"
#include "core/StateBlock.h"

namespace
{
// Why the processor state in the settings cannot be loaded, or an empty string. JUCE's client hands
// the same bytes to setStateInformation, which refuses them without a word and leaves the defaults.
juce::String findStoredStateProblem (juce::PropertiesFile& settings)
{
    juce::MemoryBlock data;
    if (! data.fromBase64Encoding (settings.getValue ("filterState")) || data.getSize() == 0)
        return {};
    return StateBlock::read (data.getData(), data.getSize(), "PARAMETERS").problem;
}

class DelvoxApplication : public juce::JUCEApplication
{
public:
    DelvoxApplication()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
#else
        options.folderName = "";
#endif
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        auto* settings = appProperties.getUserSettings();
        const auto stateProblem = findStoredStateProblem (*settings);

        // The preferred device only matters when the settings hold no set-up of their own.
        const auto preferredDevice = settings->containsKey ("audioSetup") ? juce::String()
                                                                          : delvox::preferredDefaultDeviceName();

        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings, false, preferredDevice);
        mainWindow->setVisible (true);

        if (stateProblem.isNotEmpty())
            juce::AlertWindow::showAsync (
                juce::MessageBoxOptions()
                    .withIconType (juce::MessageBoxIconType::WarningIcon)
                    .withTitle ("Saved state not loaded")
                    .withMessage ("The settings in " + settings->getFile().getFullPathName() + " hold a state that cannot be loaded: "
                                  + stateProblem + ".\n\nDelvox starts with its default parameters; the audio set-up is kept.")
                    .withButton ("OK")
                    .withAssociatedComponent (mainWindow.get()),
                nullptr);
    }

    void shutdown() override
    {
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
                                         {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit(); });
        }
        else
        {
            quit();
        }
    }

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
} // namespace

JUCE_CREATE_APPLICATION_DEFINE (DelvoxApplication)
