#include "editor/EditorZoom.h"

#include <algorithm>

namespace
{
const juce::Identifier zoomKey { "zoom" };

juce::File& settingsFileOverride()
{
    static juce::File file;
    return file;
}

std::unique_ptr<juce::PropertiesFile> openSettings()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;
    return std::make_unique<juce::PropertiesFile> (EditorZoom::getSettingsFile(), options);
}

float nearestZoom (float value)
{
    auto best = EditorZoom::zooms[0];
    for (auto z : EditorZoom::zooms)
        if (std::abs (z - value) < std::abs (best - value))
            best = z;
    return best;
}
} // namespace

EditorZoom::EditorZoom (juce::AudioProcessorEditor& e, juce::Component& b)
    : editor (e),
      background (b),
      zoom (getStoredZoom())
{
    background.addMouseListener (this, false);
    apply();
}

EditorZoom::~EditorZoom()
{
    background.removeMouseListener (this);
    for (auto* area : menuAreas)
        area->removeMouseListener (this);
}

void EditorZoom::openMenuFrom (juce::Component& area)
{
    menuAreas.push_back (&area);
    area.addMouseListener (this, false);
}

juce::File EditorZoom::getSettingsFile()
{
    if (settingsFileOverride() != juce::File())
        return settingsFileOverride();

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Delvox")
        .getChildFile ("Editor.settings");
}

void EditorZoom::useSettingsFile (const juce::File& file)
{
    settingsFileOverride() = file;
}

float EditorZoom::getStoredZoom()
{
    // A missing, unreadable or odd value gives 100 %.
    const auto stored = openSettings()->getDoubleValue (zoomKey, 1.0);
    return std::isfinite (stored) ? nearestZoom ((float) stored) : 1.0f;
}

void EditorZoom::setZoom (float newZoom)
{
    zoom = nearestZoom (newZoom);
    apply();

    // Kept for the next editor; a file that cannot be written only loses the choice.
    auto settings = openSettings();
    settings->setValue (zoomKey, zoom);
    settings->saveIfNeeded();
}

void EditorZoom::setHostScale (float newHostScale)
{
    hostScale = newHostScale;
    apply();
}

void EditorZoom::scaleWholeWindow (std::function<void (float)> scaleWindow)
{
    windowScaler = std::move (scaleWindow);
    apply();
}

void EditorZoom::apply()
{
    // Through the editor's own scale factor, so JUCE's wrappers and the standalone window size
    // themselves to the scaled editor; or by the window, which scales everything in it.
    editor.juce::AudioProcessorEditor::setScaleFactor (windowScaler ? hostScale : hostScale * zoom);
    if (windowScaler)
        windowScaler (zoom);
    repaintWindow();
}

void EditorZoom::repaintWindow()
{
    // A window that grows may show only its old area painted until something else repaints it
    // (seen on X11 without a window manager); the whole window is painted now and once more
    // when the resize has gone through.
    editor.getTopLevelComponent()->repaint();
    startTimer (100);
}

void EditorZoom::timerCallback()
{
    stopTimer();
    editor.getTopLevelComponent()->repaint();
}

bool EditorZoom::fitsScreen (float zoomToTry) const
{
    auto* window = editor.getTopLevelComponent();
    if (window == &editor || ! window->isOnDesktop())
        return true;

    const auto bounds = window->getScreenBounds();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (bounds);
    if (display == nullptr)
        return true;

    const auto frame = [window]() -> juce::BorderSize<int>
    {
        if (auto* peer = window->getPeer())
            if (const auto size = peer->getFrameSizeIfPresent())
                return *size;
        return {};
    }();
    if (windowScaler)
        return wholeWindowFits (bounds, frame, juce::Desktop::getInstance().getGlobalScaleFactor(), zoomToTry, display->userArea);

    return windowFits (bounds, frame, editor.getScreenBounds(), editor.getLocalBounds(), hostScale * zoomToTry,
                       display->userArea);
}

bool EditorZoom::wholeWindowFits (juce::Rectangle<int> window, juce::BorderSize<int> frame, float scaleNow, float scale,
                                  juce::Rectangle<int> usableArea)
{
    // In screen pixels: the window and its frame take scale, the screen is what it is at scaleNow.
    const auto width = (float) (frame.getLeftAndRight() + window.getWidth()) * scale;
    const auto height = (float) (frame.getTopAndBottom() + window.getHeight()) * scale;
    return width <= (float) usableArea.getWidth() * scaleNow + 0.5f && height <= (float) usableArea.getHeight() * scaleNow + 0.5f;
}

bool EditorZoom::windowFits (juce::Rectangle<int> window, juce::BorderSize<int> frame, juce::Rectangle<int> editorNow,
                             juce::Rectangle<int> editorUnscaled, float scale, juce::Rectangle<int> usableArea)
{
    // The window keeps what it adds around the editor (title bar, borders, bars) at every zoom.
    const auto width = frame.getLeftAndRight() + window.getWidth() - editorNow.getWidth()
                     + juce::roundToInt ((float) editorUnscaled.getWidth() * scale);
    const auto height = frame.getTopAndBottom() + window.getHeight() - editorNow.getHeight()
                      + juce::roundToInt ((float) editorUnscaled.getHeight() * scale);
    return width <= usableArea.getWidth() && height <= usableArea.getHeight();
}

void EditorZoom::lowerToFitScreen()
{
    auto fitting = zoom;
    while (fitting > zooms[0] && ! fitsScreen (fitting))
        fitting = *(std::find (std::begin (zooms), std::end (zooms), fitting) - 1);

    if (fitting != zoom)
    {
        zoom = fitting;
        apply();
    }
}

juce::PopupMenu EditorZoom::createMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Zoom");

    // The menu may outlive the editor; the background goes with it.
    juce::Component::SafePointer<juce::Component> alive (&background);
    for (auto z : zooms)
    {
        const auto name = juce::String (juce::roundToInt (z * 100.0f)) + " %";
        const auto fits = z == zoom || fitsScreen (z);
        menu.addItem (fits ? name : name + " (too large for this screen)", fits, z == zoom, [this, alive, z]
                      {
            if (alive != nullptr)
                setZoom (z); });
    }
    return menu;
}

void EditorZoom::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
        return;

    createMenu().showMenuAsync (juce::PopupMenu::Options()
                                    .withTargetComponent (&background)
                                    .withTargetScreenArea ({ e.getScreenX(), e.getScreenY(), 1, 1 })
                                    .withParentComponent (nullptr));
}
