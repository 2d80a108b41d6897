// The application: JUCE's standalone plug-in client (window, device handling, settings file), with
// the device choice of a first start, the fallback from a saved device that does not open and a
// window that fits the screen made here.
#include "app/ApplicationWindow.h"
#include "app/AudioDeviceChoice.h"
#include "app/JackQuiet.h"
#include "app/ProgramFile.h"
#include "app/QuitSignals.h"
#include "app/SettingsFile.h"
#include "app/WindowReport.h"
#include "core/StateBlock.h"

#include <optional>

namespace
{
// Why the processor state in the settings cannot be loaded, or an empty string. JUCE's client hands
// the same bytes to setStateInformation, which refuses them silently and leaves the defaults.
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

// The factory presets: installed, share/delvox/presets beside the program's bin folder (Presets in
// its own folder on Windows); in the build tree, presets/app in the build folder, which holds the
// program a few folders down (Delvox_artefacts/<configuration>/Standalone). The installed place
// when none is there.
juce::File factoryPresetFolder()
{
    const auto program = delvox::programFile();
#if JUCE_WINDOWS
    const auto installed = program.getSiblingFile ("Presets");
#else
    const auto installed = program.getParentDirectory().getSiblingFile ("share").getChildFile ("delvox").getChildFile ("presets");
#endif
    if (installed.isDirectory())
        return installed;

    auto folder = program.getParentDirectory();
    for (int up = 0; up < 4 && folder != folder.getParentDirectory(); ++up, folder = folder.getParentDirectory())
        if (const auto built = folder.getChildFile ("presets").getChildFile ("app"); built.isDirectory())
            return built;

    return installed;
}

// The window's place saved at the last quit, in screen pixels, if there is one (JUCE's -100 for none).
std::optional<juce::Point<int>> savedWindowPosition (juce::PropertiesFile& settings)
{
    constexpr int none = -100;
    const auto x = settings.getIntValue ("windowX", none), y = settings.getIntValue ("windowY", none);
    if (x == none || y == none)
        return std::nullopt;
    return juce::Point<int> { x, y };
}

class DelvoxApplication : public juce::JUCEApplication
{
public:
    DelvoxApplication()
    {
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
#else
        options.folderName = "";
#endif
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        auto opening = delvox::SettingsFile::open (options);
        settingsFile = std::move (opening.settings);
        settingsNotice = opening.notice;
        auto* settings = settingsFile.get();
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
            if (deviceNotice.isEmpty())
                deviceNotice = delvox::describeSilence (holder.deviceManager);
        }

        mainWindow->takeOverZoom();
        if (deviceNotice.isNotEmpty() || settingsNotice.isNotEmpty())
            tell (deviceNotice);
        mainWindow->fitZoomToScreen();

        // JUCE placed the window for the zoom saved before it was fitted to the screen: the saved
        // place holds where the window fits there now.
        if (const auto saved = savedWindowPosition (*settings))
            mainWindow->placeAt (*saved);
        mainWindow->keepOnScreen();

        deviceWatch = std::make_unique<delvox::DeviceWatch> (
            mainWindow->getDeviceManager(),
            [this] (const juce::String& sentence)
            { tell (sentence); },
            [this] (const juce::String& sentence)
            { takeBack (sentence); },
            deviceNotice);
        quitSignals = std::make_unique<delvox::QuitSignals> ([this]
                                                             { systemRequestedQuit(); });

        mainWindow->setVisible (true);

        if (const auto report = juce::SystemStats::getEnvironmentVariable ("DELVOX_WINDOW_REPORT", {}); report.isNotEmpty())
            windowReport = std::make_unique<delvox::WindowReport> (juce::File::getCurrentWorkingDirectory().getChildFile (report));

        if (stateProblem.isNotEmpty())
            juce::AlertWindow::showAsync (
                juce::MessageBoxOptions()
                    .withIconType (juce::MessageBoxIconType::WarningIcon)
                    .withTitle ("Saved state not loaded")
                    .withMessage ("The settings in " + options.getDefaultFile().getFullPathName() + " hold a state that cannot be loaded: "
                                  + stateProblem + ".\n\nDelvox starts with its default parameters; the audio set-up is kept.")
                    .withButton ("OK")
                    .withAssociatedComponent (mainWindow.get()),
                nullptr);
    }

    void shutdown() override
    {
        quitSignals = nullptr;
        windowReport = nullptr;
        deviceWatch = nullptr;

        storeWindowPosition();
        mainWindow = nullptr;
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        if (settingsFile != nullptr)
            settingsFile->saveIfNeeded();
        settingsFile = nullptr;
    }

    // A signal, a logout or a shutdown (Windows asks here, and may end the process soon after the
    // answer): everything the close button keeps is on the disk before the answer.
    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();
        storeWindowPosition();
        if (settingsFile != nullptr)
            settingsFile->saveIfNeeded();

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
    // JUCE's window stores its place in its own pixels, which the zoom scales; kept in screen
    // pixels instead, as it is read at the next start.
    void storeWindowPosition()
    {
        if (mainWindow == nullptr || settingsFile == nullptr)
            return;
        const auto place = mainWindow->getScreenPixelPosition();
        settingsFile->setValue ("windowX", place.x);
        settingsFile->setValue ("windowY", place.y);
    }

    // The bar under the title holds one sentence: what happened to the settings file goes before
    // a device's notice until the user dismisses the bar.
    juce::String withSettingsNotice (const juce::String& sentence) const
    {
        if (settingsNotice.isEmpty() || sentence.isEmpty())
            return settingsNotice + sentence;
        return settingsNotice + " " + sentence;
    }

    void tell (const juce::String& sentence)
    {
        if (settingsNoticeShown && mainWindow->getNoticeText().isEmpty())
            settingsNotice.clear();
        settingsNoticeShown = settingsNoticeShown || settingsNotice.isNotEmpty();
        mainWindow->showNotice (withSettingsNotice (sentence), sentence.isNotEmpty());
    }

    void takeBack (const juce::String& sentence)
    {
        if (settingsNotice.isNotEmpty() && mainWindow->getNoticeText() == withSettingsNotice (sentence))
            mainWindow->showNotice (settingsNotice);
        else
            mainWindow->withdrawNotice (sentence);
    }

    juce::PropertiesFile::Options options;
    std::unique_ptr<juce::PropertiesFile> settingsFile;
    juce::String settingsNotice;
    bool settingsNoticeShown = false;
    std::unique_ptr<delvox::QuitSignals> quitSignals;
    std::unique_ptr<delvox::ApplicationWindow> mainWindow;
    std::unique_ptr<delvox::DeviceWatch> deviceWatch;
    std::unique_ptr<delvox::WindowReport> windowReport;
};
} // namespace

JUCE_CREATE_APPLICATION_DEFINE (DelvoxApplication)
