// The application: JUCE's standalone plug-in client (window, device handling, settings file), with
// the device choice of a first start, the fallback from a saved device that does not open and a
// window that fits the screen made here.
#include "app/ApplicationWindow.h"
#include "app/AudioDeviceChoice.h"
#include "app/JackQuiet.h"
#include "core/StateBlock.h"

namespace
{
// Why the processor state in the settings cannot be loaded, or an empty string. JUCE's client hands
// the same bytes to setStateInformation, which refuses them without a word and leaves the defaults.
// Its decoder first sizes its buffer to the number before the dot, so a damaged entry that names a
// size no saved state has is emptied before the client reads it.
juce::String findStoredStateProblem (juce::PropertiesFile& settings)
{
    const auto text = settings.getValue ("filterState");
    if (text.isEmpty())
        return {};

    const auto size = text.upToFirstOccurrenceOf (".", false, false);
    constexpr auto largest = StateBlock::maximumTextBytes + 9;
    if (! text.containsChar ('.') || size.isEmpty() || size.length() > 9 || ! size.containsOnly ("0123456789")
        || (size_t) size.getLargeIntValue() > largest)
    {
        // Emptied, not removed: the settings fall back to the common file, which is this same file.
        settings.setValue ("filterState", juce::String());
        return "its size field is not that of a saved state";
    }

    juce::MemoryBlock data;
    if (! data.fromBase64Encoding (text) || data.getSize() == 0)
        return {};
    return StateBlock::read (data.getData(), data.getSize(), "PARAMETERS").problem;
}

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
        const auto stateProblem = findStoredStateProblem (*settings);
        const auto savedDevices = settings->getXmlValue ("audioSetup");
        juce::String deviceNotice;

        // JUCE's client opens its state file choosers at "lastStateFile": in the factory presets
        // until the user has chosen a file.
        if (const auto presets = factoryPresetFolder(); ! settings->containsKey ("lastStateFile") && presets.isDirectory())
            settings->setValue ("lastStateFile", presets.getFullPathName());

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
