#include "app/ApplicationWindow.h"

#include "core/SavedStateFile.h"
#include "editor/PluginEditor.h"

#include <iostream>

namespace delvox
{
namespace
{
// JUCE's audio settings without its MIDI lists, which an effect that takes no MIDI has no use for:
// the devices, their channels, rate and buffer, and the switch that mutes the input against a
// feedback loop.
class AudioSettingsPanel : public juce::Component
{
public:
    AudioSettingsPanel (juce::StandalonePluginHolder& h, int inputChannels, int outputChannels)
        : holder (h),
          devices (h.deviceManager, 0, inputChannels, 0, outputChannels, false, false, true, false)
    {
        setOpaque (true);
        mute.setClickingTogglesState (true);
        mute.getToggleStateValue().referTo (holder.getMuteInputValue());
        addAndMakeVisible (devices);
        if (holder.getProcessorHasPotentialFeedbackLoop())
        {
            addAndMakeVisible (mute);
            addAndMakeVisible (muteLabel);
            muteLabel.attachToComponent (&mute, true);
        }
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    }

    void resized() override
    {
        const juce::ScopedValueSetter<bool> scope (isResizing, true);
        auto area = getLocalBounds();
        if (holder.getProcessorHasPotentialFeedbackLoop())
        {
            const auto row = area.removeFromTop (devices.getItemHeight());
            mute.setBounds (row.proportionOfWidth (0.35f), devices.getItemHeight() / 2, row.proportionOfWidth (0.6f),
                            devices.getItemHeight());
            area.removeFromTop (devices.getItemHeight() / 2);
        }
        devices.setBounds (area);
    }

    // The selector grows and shrinks with the device type's options.
    void childBoundsChanged (juce::Component* child) override
    {
        if (! isResizing && child == &devices)
            fitToDevices();
    }

    void fitToDevices()
    {
        const auto extra = holder.getProcessorHasPotentialFeedbackLoop() ? devices.getItemHeight() * 3 / 2 : 0;
        setSize (getWidth(), devices.getHeight() + extra);
    }

private:
    juce::StandalonePluginHolder& holder;
    juce::AudioDeviceSelectorComponent devices;
    juce::Label muteLabel { "Feedback Loop:", TRANS ("Feedback Loop:") };
    juce::ToggleButton mute { TRANS ("Mute audio input") };
    bool isResizing = false;
};

// The window's content: the processor's editor, at the size it takes on the screen.
class EditorContent : public juce::Component,
                      private juce::ComponentListener
{
public:
    explicit EditorContent (juce::AudioProcessor& p) : processor (p),
                                                       editor (p.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;
        addAndMakeVisible (*editor);
        editor->addComponentListener (this);
        fitEditor();
    }

    ~EditorContent() override
    {
        if (editor == nullptr)
            return;
        editor->removeComponentListener (this);
        processor.editorBeingDeleted (editor.get());
    }

    // The window's size follows the editor's, never the other way round.
    void resized() override
    {
        if (editor != nullptr)
            fitEditor();
    }

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override { fitEditor(); }

    void fitEditor()
    {
        editor->setTopLeftPosition (0, 0);
        const auto area = getLocalArea (editor.get(), editor->getLocalBounds());
        setSize (area.getWidth(), area.getHeight());
    }

    juce::AudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace

void ApplicationWindow::useOwnContent()
{
    // JUCE's bounds checker measures JUCE's content, which goes.
    setConstrainer (nullptr);
    clearContentComponent();
    zoomedEditor = nullptr;
    if (auto* processor = getAudioProcessor())
        setContentOwned (new EditorContent (*processor), true);

    juce::Component::addChildComponent (muteBar);
    muteBar.onSettings = [this]
    { showAudioSettings(); };
    muteInput.referTo (pluginHolder->getMuteInputValue());
    muteInput.addListener (this);
    layOutAgain();
}

void ApplicationWindow::resetState()
{
    pluginHolder->stopPlaying();
    clearContentComponent();
    // The new editor may take the old one's address: it is zoomed anew all the same.
    zoomedEditor = nullptr;
    pluginHolder->deletePlugin();
    if (auto* settings = pluginHolder->settings.get())
        settings->removeValue ("filterState");
    pluginHolder->createPlugin();
    if (auto* processor = getAudioProcessor())
        setContentOwned (new EditorContent (*processor), true);
    pluginHolder->startPlaying();
}

ApplicationWindow::~ApplicationWindow()
{
    // Before the bars go, so the base class lays out no bar that is gone.
    notice.onChange = nullptr;
    juce::Component::removeChildComponent (&notice);
    noticeAdded = false;
    muteInput.removeListener (this);
    juce::Component::removeChildComponent (&muteBar);
}

int ApplicationWindow::getNoticeHeight() const
{
    if (! noticeAdded)
        return 0;

    // The content's width is the editor's; the window's follows it.
    auto* content = getContentComponent();
    const auto width = content != nullptr ? content->getWidth() : getWidth();
    return notice.getHeightForWidth (width);
}

int ApplicationWindow::getMuteBarHeight() const
{
    return pluginHolder != nullptr && pluginHolder->getProcessorHasPotentialFeedbackLoop() && (bool) muteInput.getValue()
             ? MuteBar::height
             : 0;
}

int ApplicationWindow::getBarHeight() const
{
    // One bar at a time: the notice, which matters more, over the mute bar, which shows again
    // when the notice goes.
    const auto noticeHeight = getNoticeHeight();
    return noticeHeight > 0 ? noticeHeight : getMuteBarHeight();
}

juce::BorderSize<int> ApplicationWindow::getContentComponentBorder()
{
    auto border = juce::StandaloneFilterWindow::getContentComponentBorder();
    border.setTop (border.getTop() + getBarHeight());
    return border;
}

void ApplicationWindow::resized()
{
    juce::StandaloneFilterWindow::resized();

    const auto border = getContentComponentBorder();
    const auto height = getBarHeight();
    const auto bar = juce::Rectangle<int> (border.getLeft(), border.getTop() - height, getWidth() - border.getLeftAndRight(), height);
    const auto showNotice = getNoticeHeight() > 0;
    muteBar.setVisible (! showNotice && getMuteBarHeight() > 0);
    muteBar.setBounds (bar);
    if (showNotice)
        notice.setBounds (bar);
    // Above the content, which is made anew at "Reset to default state".
    for (auto* barOnTop : { static_cast<juce::Component*> (&muteBar), static_cast<juce::Component*> (&notice) })
        if (barOnTop->getParentComponent() == this && getIndexOfChildComponent (barOnTop) < getNumChildComponents() - 1)
            barOnTop->toFront (false);

    // A window grown by a zoom or a notice would reach past the screen's edge.
    if (isVisible())
        keepOnScreen();
}

void ApplicationWindow::layOutAgain()
{
    // The window takes the content's size plus its borders, the notice now among them.
    if (auto* content = getContentComponent())
        setSize (content->getWidth() + getContentComponentBorder().getLeftAndRight(),
                 content->getHeight() + getContentComponentBorder().getTopAndBottom());
    resized();
    repaint();
}

void ApplicationWindow::showNotice (const juce::String& sentence, bool offerAudioSettings)
{
    // Also for a terminal it was started from, where the window may not be seen.
    std::cerr << JucePlugin_Name << ": " << sentence << std::endl;

    if (! noticeAdded)
    {
        noticeAdded = true;
        juce::Component::addChildComponent (notice);
        notice.onChange = [this]
        { layOutAgain(); };
    }

    if (offerAudioSettings)
        notice.show (sentence, "Audio settings...", [this]
                     { showAudioSettings(); });
    else
        notice.show (sentence);
}

void ApplicationWindow::withdrawNotice (const juce::String& sentence)
{
    notice.dismiss (sentence);
}

void ApplicationWindow::keepOnScreen()
{
    const auto bounds = getBounds();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (bounds);
    if (display == nullptr)
        return;

    const auto area = display->userArea;
    const auto x = juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - bounds.getWidth()), bounds.getX());
    const auto y = juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - bounds.getHeight()), bounds.getY());
    if (x != bounds.getX() || y != bounds.getY())
        setTopLeftPosition (x, y);
}

void ApplicationWindow::fitZoomToScreen()
{
    if (auto* processor = getAudioProcessor())
        if (auto* editor = dynamic_cast<OrvanelDemoAudioProcessorEditor*> (processor->getActiveEditor()))
            editor->getZoom().lowerToFitScreen();
}

void ApplicationWindow::buttonClicked (juce::Button*)
{
    enum
    {
        audioSettings = 1,
        saveState,
        loadState,
        resetDefaults
    };
    juce::PopupMenu menu;
    menu.addItem (audioSettings, TRANS ("Audio Settings..."));
    menu.addSeparator();
    menu.addItem (saveState, TRANS ("Save current state..."));
    menu.addItem (loadState, TRANS ("Load a saved state..."));
    menu.addSeparator();
    menu.addItem (resetDefaults, TRANS ("Reset to default state"));

    juce::Component::SafePointer<ApplicationWindow> window (this);
    menu.showMenuAsync (juce::PopupMenu::Options(), [window] (int result)
                        {
        if (window == nullptr || result == 0)
            return;
        if (result == audioSettings)
            window->showAudioSettings();
        else if (result == loadState)
            window->askUserToLoadState();
        else if (result == saveState)
            window->askUserToSaveState();
        else
        {
            // A reset makes a new processor.
            window->stateFileTitle.forget();
            window->resetState();
        } });
}

void ApplicationWindow::showAudioSettings()
{
    auto* processor = getAudioProcessor();
    if (processor == nullptr)
        return;

    const auto channels = [processor] (bool input)
    {
        auto* bus = processor->getBus (input, 0);
        return bus != nullptr ? bus->getDefaultLayout().size() : 0;
    };
    auto panel = std::make_unique<AudioSettingsPanel> (*pluginHolder, channels (true), channels (false));
    panel->setSize (500, 550);
    panel->fitToDevices();

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (panel.release());
    options.dialogTitle = TRANS ("Audio Settings");
    options.dialogBackgroundColour = options.content->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();
}

void ApplicationWindow::askUserToLoadState()
{
    chooseStateFile (TRANS ("Load a saved state"), juce::FileBrowserComponent::openMode, &ApplicationWindow::loadStateFile);
}

void ApplicationWindow::chooseStateFile (const juce::String& title, int mode, bool (ApplicationWindow::*use) (const juce::File&))
{
    stateChooser = std::make_unique<juce::FileChooser> (title, pluginHolder->getLastFile(),
                                                        juce::StandalonePluginHolder::getFilePatterns ({}));
    juce::Component::SafePointer<ApplicationWindow> window (this);
    stateChooser->launchAsync (mode | juce::FileBrowserComponent::canSelectFiles,
                               [window, use] (const juce::FileChooser& chooser)
                               {
                                   if (window == nullptr || chooser.getResult() == juce::File())
                                       return;
                                   window->pluginHolder->setLastFile (chooser);
                                   (window.getComponent()->*use) (chooser.getResult());
                               });
}

bool ApplicationWindow::loadStateFile (const juce::File& file)
{
    auto* processor = getAudioProcessor();
    if (processor == nullptr)
        return false;

    const auto state = SavedStateFile::read (file, "PARAMETERS");
    if (state.problem.isEmpty())
    {
        processor->setStateInformation (state.block.getData(), (int) state.block.getSize());
        stateFileTitle.loaded (file, *processor);
        return true;
    }

    std::cerr << JucePlugin_Name << ": " << state.problem << std::endl;
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle (TRANS ("State not loaded"))
                                      .withMessage (state.problem + ".\n\n" + TRANS ("The current values are kept."))
                                      .withButton (TRANS ("OK"))
                                      .withAssociatedComponent (this),
                                  nullptr);
    return false;
}

void ApplicationWindow::askUserToSaveState()
{
    chooseStateFile (TRANS ("Save current state"),
                     juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                     &ApplicationWindow::saveStateFile);
}

bool ApplicationWindow::saveStateFile (const juce::File& file)
{
    auto* processor = getAudioProcessor();
    if (processor == nullptr)
        return false;

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    const auto problem = SavedStateFile::write (file, state);
    if (problem.isEmpty())
        return true;

    std::cerr << JucePlugin_Name << ": " << problem << std::endl;
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle (TRANS ("State not saved"))
                                      .withMessage (problem + ".\n\n" + TRANS ("The file is left as it was."))
                                      .withButton (TRANS ("OK"))
                                      .withAssociatedComponent (this),
                                  nullptr);
    return false;
}

void ApplicationWindow::takeOverZoom()
{
    auto* processor = getAudioProcessor();
    auto* editor = processor != nullptr ? dynamic_cast<OrvanelDemoAudioProcessorEditor*> (processor->getActiveEditor()) : nullptr;
    if (editor == nullptr || editor == zoomedEditor)
        return;

    zoomedEditor = editor;
    juce::Component::SafePointer<ApplicationWindow> window (this);
    editor->getZoom().scaleWholeWindow ([window] (float scale)
                                        {
        if (window != nullptr)
            window->setWindowScale (scale); });
}

bool ApplicationWindow::keyPressed (const juce::KeyPress& key)
{
    if (! key.isKeyCode (juce::KeyPress::tabKey))
        return juce::StandaloneFilterWindow::keyPressed (key);

    auto* processor = getAudioProcessor();
    auto* editor = processor != nullptr ? processor->getActiveEditor() : nullptr;
    // From a control, Tab goes on to the next (JUCE does that when this declines).
    if (editor == nullptr || editor->hasKeyboardFocus (true))
        return false;

    const auto controls = juce::KeyboardFocusTraverser().getAllComponents (editor);
    if (controls.empty())
        return false;

    (key.getModifiers().isShiftDown() ? controls.back() : controls.front())->grabKeyboardFocus();
    return true;
}

juce::Point<int> ApplicationWindow::getScreenPixelPosition() const
{
    return (getScreenPosition().toFloat() * juce::Desktop::getInstance().getGlobalScaleFactor()).roundToInt();
}

void ApplicationWindow::placeAt (juce::Point<int> screenPixels)
{
    setTopLeftPosition ((screenPixels.toFloat() / juce::Desktop::getInstance().getGlobalScaleFactor()).roundToInt());
    keepOnScreen();
}

void ApplicationWindow::setWindowScale (float scale)
{
    // Everything on the screen is drawn at the desktop's scale: the window keeps its size in its
    // own pixels and its top left corner on the screen, and grows or shrinks around it.
    auto& desktop = juce::Desktop::getInstance();
    if (desktop.getGlobalScaleFactor() == scale)
        return;

    // The new scale first resizes the window to its old size in screen pixels, which lays out the
    // editor and the notice for that passing size; the editor gets its own size back, and the
    // window then takes the editor's, with the bars around it.
    auto* processor = getAudioProcessor();
    auto* editor = processor != nullptr ? processor->getActiveEditor() : nullptr;
    const auto editorSize = editor != nullptr ? editor->getLocalBounds() : juce::Rectangle<int>();
    const auto corner = getScreenPixelPosition();
    const auto width = getWidth(), height = getHeight();
    desktop.setGlobalScaleFactor (scale);
    setBounds (juce::Rectangle<int> (width, height).withPosition ((corner.toFloat() / scale).roundToInt()));
    if (editor != nullptr)
    {
        editor->setSize (editorSize.getWidth(), editorSize.getHeight());
        layOutAgain();
    }
    if (isVisible())
        keepOnScreen();
}

void ApplicationWindow::childrenChanged()
{
    juce::StandaloneFilterWindow::childrenChanged();
    // "Reset to default state" makes a new editor, with a zoom of its own.
    takeOverZoom();
}

void ApplicationWindow::valueChanged (juce::Value&) { layOutAgain(); }
} // namespace delvox
