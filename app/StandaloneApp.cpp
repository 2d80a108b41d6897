// The application: JUCE's standalone plug-in client (window, device handling, settings file), with
// the device choice of a first start, the fallback from a saved device that does not open and a
// window that fits the screen made here.
#include "app/ApplicationWindow.h"
#include "app/AudioDeviceChoice.h"
#include "app/JackQuiet.h"

namespace
{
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
        const auto savedDevices = settings->getXmlValue ("audioSetup");
        juce::String deviceNotice;

        {
            // Without a JACK server libjack reports each failed connection, in the probe and in
            // each of JUCE's scans, while ALSA is used as it should be.
            const delvox::ScopedJackQuiet quiet;

            // The preferred device only matters when the settings hold no set-up of their own.
            const auto preferredDevice = settings->containsKey ("audioSetup") ? juce::String()
                                                                              : delvox::preferredDefaultDeviceName();

            mainWindow = std::make_unique<delvox::ApplicationWindow> (
                getApplicationName(),
                juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                settings, false, preferredDevice);

            auto& holder = *mainWindow->pluginHolder;
            if (savedDevices != nullptr)
                deviceNotice = delvox::openSavedDeviceOrFallBack (holder.deviceManager, *savedDevices,
                                                                  holder.getNumInputChannels(),
                                                                  holder.getNumOutputChannels());
            delvox::showDeviceTypeInUse (holder.deviceManager);
        }

        mainWindow->fitMuteBarText();
        mainWindow->fitZoomToScreen();
        if (deviceNotice.isNotEmpty())
            mainWindow->showNotice (deviceNotice, true);
        mainWindow->keepOnScreen();

        deviceWatch = std::make_unique<delvox::DeviceWatch> (
            mainWindow->getDeviceManager(),
            [this] (const juce::String& sentence)
            { mainWindow->showNotice (sentence, true); },
            [this] (const juce::String& sentence)
            { mainWindow->withdrawNotice (sentence); },
            deviceNotice);

        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        deviceWatch = nullptr;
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
    std::unique_ptr<delvox::ApplicationWindow> mainWindow;
    std::unique_ptr<delvox::DeviceWatch> deviceWatch;
};
} // namespace

JUCE_CREATE_APPLICATION_DEFINE (DelvoxApplication)
