#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "app/NoticeBar.h"
#include "app/StateFileTitle.h"

namespace delvox
{
/** JUCE's standalone window with the editor in a content of its own, a notice bar under its title
    bar for what the user must know (see showNotice), a mute bar of its own while the input is
    muted, and a place that stays on the screen. One bar shows at a time: a notice takes the place
    of the mute bar, which comes back when the notice goes.
*/
class ApplicationWindow : public juce::StandaloneFilterWindow,
                          private juce::Value::Listener
{
public:
    /** Takes StandaloneFilterWindow's arguments. */
    template <typename... Arguments>
    explicit ApplicationWindow (Arguments&&... arguments)
        : juce::StandaloneFilterWindow (std::forward<Arguments> (arguments)...)
    {
        useOwnContent();
    }

    ~ApplicationWindow() override;

    /** Shows one sentence in the bar under the title, replacing what it showed; with
        offerAudioSettings its button opens the audio settings. The window grows to hold it and
        shrinks back when the user dismisses it.
    */
    void showNotice (const juce::String& sentence, bool offerAudioSettings = false);

    /** Takes the notice back if it still shows this sentence. */
    void withdrawNotice (const juce::String& sentence);

    juce::String getNoticeText() const { return notice.getText(); }

    /** Moves the window inside the usable area of its screen, title bar first where it is taller. */
    void keepOnScreen();

    /** Lowers the editor's zoom where the window at it would not fit the screen. */
    void fitZoomToScreen();

    /** Makes the editor's zoom scale the whole window (title bar, Options, mute bar, notice bar and
        editor) instead of the editor alone; done again for each new editor.
    */
    void takeOverZoom();

    /** The window's top left corner in screen pixels, whatever the zoom. */
    juce::Point<int> getScreenPixelPosition() const;

    /** Puts the window's top left corner there (in screen pixels), then moves it only as far as it
        must to fit the screen.
    */
    void placeAt (juce::Point<int> screenPixels);

    /** The audio settings: JUCE's device selector without MIDI lists, and the input's mute. The
        options menu, the notice's button and the mute bar's button open it.
    */
    void showAudioSettings();

    /** "Load a saved state...": the chosen file is checked first; one that cannot be loaded is
        refused in a message that says why, and the current values stay.
    */
    void askUserToLoadState();

    /** Loads a state file, or tells the user why it cannot be; true when loaded. The title names
        a loaded file until a value changes.
    */
    bool loadStateFile (const juce::File& file);

    /** "Save current state...": the file is replaced in one step, so a full disk or a failure
        leaves the old one as it was, and the user is told why.
    */
    void askUserToSaveState();

    /** Saves the current state to a file, or tells the user why it cannot; true when saved. */
    bool saveStateFile (const juce::File& file);

    /** "Reset to default state": a new processor with its default values, and a new editor. */
    void resetState();

    /** Tab and Shift+Tab while no control has the focus go to the panel's first or last control. */
    bool keyPressed (const juce::KeyPress& key) override;

    juce::BorderSize<int> getContentComponentBorder() override;
    void resized() override;
    void childrenChanged() override;

private:
    // The options menu, as JUCE's, with the state loading above.
    void buttonClicked (juce::Button* button) override;

    // A file chooser for a state file in mode (open or save), whose choice goes to use.
    void chooseStateFile (const juce::String& title, int mode, bool (ApplicationWindow::*use) (const juce::File&));

    // JUCE's content shows JUCE's mute bar, whose button opens JUCE's settings dialog: the window
    // holds the editor in a content of its own instead and shows its own mute bar.
    void useOwnContent();

    // The input's mute switched: the mute bar comes or goes, unless a notice covers it.
    void valueChanged (juce::Value& value) override;

    int getNoticeHeight() const;
    int getMuteBarHeight() const;
    int getBarHeight() const;
    void layOutAgain();
    void setWindowScale (float scale);

    NoticeBar notice;
    bool noticeAdded = false;
    MuteBar muteBar;
    std::unique_ptr<juce::FileChooser> stateChooser;
    juce::Component* zoomedEditor = nullptr;
    StateFileTitle stateFileTitle { *this };
    juce::Value muteInput;
};
} // namespace delvox
