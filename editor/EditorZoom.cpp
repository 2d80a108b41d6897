#include "editor/EditorZoom.h"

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

void EditorZoom::apply()
{
    // Through the editor's own scale factor, so JUCE's wrappers and the standalone window size
    // themselves to the scaled editor.
    editor.juce::AudioProcessorEditor::setScaleFactor (hostScale * zoom);
}

juce::PopupMenu EditorZoom::createMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Zoom");

    // The menu may outlive the editor; the background goes with it.
    juce::Component::SafePointer<juce::Component> alive (&background);
    for (auto z : zooms)
        menu.addItem (juce::String (juce::roundToInt (z * 100.0f)) + " %", true, z == zoom, [this, alive, z]
                      {
            if (alive != nullptr)
                setZoom (z); });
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
