#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The editor's zoom: 100 %, 125 %, 150 % or 200 %, chosen from a menu that a right-click on the
    background opens. The whole editor is scaled by its transform, on top of any scale factor
    the host asks for, so the layout stays that of the 286 x 516 editor; artwork is drawn from its
    full-size pictures at every zoom.

    The choice is the user's, not part of the plug-in's state: it is kept in a small properties
    file in the user's application-data folder (Delvox/Editor.settings) and every editor opened
    afterwards starts with it.

    Once the editor sits in a window on the screen, the menu offers only the zooms at which that
    window fits the usable area of its screen; the others are shown disabled with the reason.
*/
class EditorZoom : private juce::MouseListener,
                   private juce::Timer
{
public:
    static constexpr float zooms[] = { 1.0f, 1.25f, 1.5f, 2.0f };

    /** Applies the stored zoom to the editor and opens the menu on right-clicks on background. */
    EditorZoom (juce::AudioProcessorEditor& editor, juce::Component& background);
    ~EditorZoom() override;

    /** Opens the menu on right-clicks on this part of the panel too (a strip over the artwork that
        takes left-clicks of its own). It must outlive the zoom.
    */
    void openMenuFrom (juce::Component& area);

    float getZoom() const noexcept { return zoom; }

    /** Sets, applies and stores the zoom; values other than the menu's are taken to the nearest. */
    void setZoom (float newZoom);

    /** The scale factor the host asks for; the zoom applies on top of it. */
    void setHostScale (float newHostScale);

    /** Hands the zoom to the window around the editor (the application's, which scales as a whole:
        title bar, bars and editor): from now on scaleWindow is called with each zoom in place of
        scaling the editor, and the fit is measured for the whole window.
    */
    void scaleWholeWindow (std::function<void (float)> scaleWindow);

    /** Whether the editor's window would fit its screen's usable area at this zoom. True while the
        editor is in no window on the screen: there is nothing to measure then.
    */
    bool fitsScreen (float zoomToTry) const;

    /** Whether a window (and its frame) around the editor, which shows it at editorNow, fits the
        usable area once the editor is scaled from its own size by scale.
    */
    static bool windowFits (juce::Rectangle<int> window, juce::BorderSize<int> frame, juce::Rectangle<int> editorNow,
                            juce::Rectangle<int> editorUnscaled, float scale, juce::Rectangle<int> usableArea);

    /** Whether a window that scales as a whole, now shown at scaleNow (window, frame and usable
        area measured at that scale), fits the usable area at scale.
    */
    static bool wholeWindowFits (juce::Rectangle<int> window, juce::BorderSize<int> frame, float scaleNow, float scale,
                                 juce::Rectangle<int> usableArea);

    /** Lowers the zoom until the window fits its screen (for a saved zoom on a smaller screen). The
        stored choice stays, so a larger screen gets it back.
    */
    void lowerToFitScreen();

    /** The menu of zooms, the current one ticked, those too large for the screen disabled. */
    juce::PopupMenu createMenu();

    /** Where the choice is kept, and the zoom stored there (100 % when none is). */
    static juce::File getSettingsFile();
    static float getStoredZoom();

    /** Keeps the choice in another file from now on (for tests); an empty file restores the default. */
    static void useSettingsFile (const juce::File& file);

private:
    void mouseDown (const juce::MouseEvent& e) override;
    void apply();
    void repaintWindow();
    void timerCallback() override;

    juce::AudioProcessorEditor& editor;
    juce::Component& background;
    std::vector<juce::Component*> menuAreas;
    float zoom = 1.0f;
    float hostScale = 1.0f;
    std::function<void (float)> windowScaler;

    JUCE_DECLARE_NON_COPYABLE (EditorZoom)
};
