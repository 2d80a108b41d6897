// The application: JUCE's standalone plug-in client (window, device handling, settings file), with
// the device choice of a first start made here.
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "app/AudioDeviceChoice.h"

namespace
{
// The factory presets installed with the application: share/delvox/presets beside its bin folder,
// or on Windows Presets in its own folder.
juce::File factoryPresetFolder()
{
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
#if JUCE_WINDOWS
    return program.getSiblingFile ("Presets");
#else
    return program.getParentDirectory().getSiblingFile ("share").getChildFile ("delvox").getChildFile ("presets");
#endif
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

        // The preferred device only matters when the settings hold no set-up of their own.
        const auto preferredDevice = settings->containsKey ("audioSetup") ? juce::String()
                                                                          : delvox::preferredDefaultDeviceName();

        // JUCE's client opens its state file choosers at "lastStateFile": in the factory presets
        // until the user has chosen a file.
        if (const auto presets = factoryPresetFolder(); ! settings->containsKey ("lastStateFile") && presets.isDirectory())
            settings->setValue ("lastStateFile", presets.getFullPathName());

        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings, false, preferredDevice);
        mainWindow->setVisible (true);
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
