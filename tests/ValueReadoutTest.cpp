/*
 * Checks the value bubble the editor shows for a knob: first the text for a parameter's value,
 * then, in an open editor, when the bubble appears, where it sits and when it goes. The editor
 * tests hand made-up mouse events straight to the read-out, or key presses to the editor's key
 * handler, so no real pointer is needed; where a delay is the point, they pump messages for a
 * multiple or a fraction of it. Expected texts are either fixed strings or come from
 * valueReadoutText, which the first test pins down.
 */
#include "tests/support/EditorFixture.h"

#include <BinaryData.h>

#include <typeinfo>

using namespace delvox::test;

namespace
{
struct ReadoutCase
{
    const char* id;
    double value;
    const char* text;
};

// The rows include the edges of rounding: -0.01 dB loses its minus sign, 999.7 Hz becomes 1.0 kHz
// and not 1000 Hz, and 99.6 becomes 100 %. Zero and both signs are covered where a parameter has
// them.
const ReadoutCase readoutCases[] = {
    { ParameterIds::preGain, 5.5, "5.5" },
    { ParameterIds::preGain, 0.0, "0.0" },
    { ParameterIds::preGain, 11.0, "11.0" },
    { ParameterIds::preGain, 3.04, "3.0" },
    { ParameterIds::postGain, -6.5, "-6.5 dB" },
    { ParameterIds::postGain, 0.0, "0.0 dB" },
    { ParameterIds::postGain, -0.01, "0.0 dB" },
    { ParameterIds::postGain, -20.0, "-20.0 dB" },
    { ParameterIds::hiCut, 12000.0, "12.0 kHz" },
    { ParameterIds::hiCut, 20000.0, "20.0 kHz" },
    { ParameterIds::hiCut, 999.7, "1.0 kHz" },
    { ParameterIds::lowCut, 850.0, "850 Hz" },
    { ParameterIds::lowCut, 20.0, "20 Hz" },
    { ParameterIds::lowCut, 1234.0, "1.2 kHz" },
    { ParameterIds::mix, 64.0, "64 %" },
    { ParameterIds::mix, 0.0, "0 %" },
    { ParameterIds::mix, 99.6, "100 %" },
};

// An event at the centre of the component, with press and event at the same place and time, one
// click and no drag. Without modifiers no button is down, which is how the tests make a hover or a
// release.
juce::MouseEvent mouseOn (juce::Component& component, juce::ModifierKeys mods = {})
{
    const auto centre = component.getLocalBounds().toFloat().getCentre();
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), centre, mods, juce::MouseInputSource::defaultPressure,
             0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, centre, now, 1, false };
}

// The read-out is the editor's child after the controls (the focus ring follows it).
ValueReadout& readoutOf (juce::AudioProcessorEditor& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* readout = dynamic_cast<ValueReadout*> (child))
            return *readout;
    // Throwing makes a missing read-out fail the test at once, since a reference cannot say that
    // nothing was found.
    throw std::bad_cast();
}
} // namespace

TEST (ValueReadoutText, ShowsEachParameterInItsUnit)
{
    for (const auto& c : readoutCases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.value));
        EXPECT_EQ (valueReadoutText (c.id, c.value), c.text);
    }
}

using ValueReadoutInEditor = EditorFixture;

TEST_F (ValueReadoutInEditor, DragShowsTheDraggedKnobsValueAndFollowsIt)
{
    // With the link off, turning one knob leaves the others alone. The loop needs that: it moves
    // knob 0 first and then still expects 0.0 dB on knob 1.
    setParameter (processor, "link", 0.0f);
    auto editor = openEditor();
    EditorView view (*editor);
    auto& readout = readoutOf (*editor);
    EXPECT_FALSE (readout.isVisible());
    // Both start as true, so the check below passes only if the call really writes false.
    bool takesClicks = true, childrenTakeClicks = true;
    readout.getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    EXPECT_FALSE (takesClicks);

    // The values the knobs have before the loop moves them, in the order of ParameterIds::all and
    // view.slider.
    const char* texts[] = { "0.0", "0.0 dB", "20.0 kHz", "20 Hz", "100 %" };
    for (int index = 0; index < 5; ++index)
    {
        SCOPED_TRACE (ParameterIds::all[index]);
        auto& knob = view.slider (index);
        const auto pressed = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

        // The event goes to the read-out but names the knob as its component, which is how the
        // read-out learns whose value to show.
        readout.mouseDown (mouseOn (knob, pressed));
        ASSERT_EQ (readout.getShownKnob(), &knob);
        EXPECT_EQ (readout.getText(), texts[index]);

        // The bubble sits inside the editor, beside the knob, above everything else.
        EXPECT_EQ (readout.getParentComponent(), editor.get());
        EXPECT_TRUE (editor->getLocalBounds().contains (readout.getBounds()));
        EXPECT_FALSE (readout.getBounds().contains (knob.getBounds().getCentre()));

        // A drag moves the value and the text follows; leaving the knob mid-drag keeps it.
        knob.setValue (knob.proportionOfLengthToValue (0.64), juce::sendNotificationSync);
        // The synchronous notification has already run when setValue returns, so the text can be
        // read without pumping messages. It is worked out from the knob's own value, since 0.64 of
        // the travel means a different value on each range.
        EXPECT_EQ (readout.getText(), valueReadoutText (ParameterIds::all[index], knob.getValue()));
        readout.mouseExit (mouseOn (knob, pressed));
        EXPECT_TRUE (readout.isVisible());

        // Released away from the knob: gone.
        readout.mouseUp (mouseOn (knob));
        EXPECT_FALSE (readout.isVisible());
    }
}

TEST_F (ValueReadoutInEditor, HoverShowsTheValueAfterAMomentAndLeavingHidesIt)
{
    // Set to something other than the 100 % the knob starts with, so the text has to come from the
    // current value.
    setParameter (processor, "mix", 64.0f);
    auto editor = openEditor();
    EditorView view (*editor);
    auto& readout = readoutOf (*editor);
    auto& mix = view.slider (4);

    readout.mouseEnter (mouseOn (mix));
    // A quarter of the delay must show nothing; the next wait brings the total to two and a
    // quarter delays, which leaves room for a late timer.
    pumpMessages (ValueReadout::hoverDelayMilliseconds / 4);
    EXPECT_FALSE (readout.isVisible()) << "shown before the mouse rested";
    pumpMessages (ValueReadout::hoverDelayMilliseconds * 2);
    ASSERT_EQ (readout.getShownKnob(), &mix);
    EXPECT_EQ (readout.getText(), "64 %");

    // Another knob's value changing (the link moving the output) leaves this text alone.
    view.output().setValue (-6.5, juce::sendNotificationSync);
    EXPECT_EQ (readout.getText(), "64 %");

    readout.mouseExit (mouseOn (mix));
    // No messages are pumped in between, so leaving must hide the bubble at once.
    EXPECT_FALSE (readout.isVisible());

    // Leaving before the moment is up shows nothing.
    readout.mouseEnter (mouseOn (view.drive()));
    readout.mouseExit (mouseOn (view.drive()));
    // Waits well past the delay, so that a timer still running after the exit would show the
    // bubble and fail the test.
    pumpMessages (ValueReadout::hoverDelayMilliseconds * 2);
    EXPECT_FALSE (readout.isVisible());
}

namespace
{
// The brightest pixel of the panel's artwork (drawn from its 2x picture) under an area of the
// 286 x 516 editor: the labels and plates are light on the dark panel.
float brightestUnder (const juce::Image& artwork, juce::Rectangle<int> area)
{
    // Turns editor units into picture pixels: a 572 pixel wide picture gives 2, so an area 20 wide
    // at x = 10 covers pixels 20 to 59. Rounding outwards counts partly covered pixels, and the
    // intersection keeps the reads inside the picture.
    const auto scale = (float) artwork.getWidth() / 286.0f;
    const auto pixels = (area.toFloat() * scale).getSmallestIntegerContainer().getIntersection (artwork.getBounds());
    float brightest = 0.0f;
    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        for (int x = pixels.getX(); x < pixels.getRight(); ++x)
            brightest = std::max (brightest, artwork.getPixelAt (x, y).getPerceivedBrightness());
    return brightest;
}
} // namespace

// At every zoom, at each knob's ends and middle: the bubble stays inside the editor, off the
// artwork's labels, plates and logo (all brighter than the panel and its thin rings) and off the
// link switch.
TEST_F (ValueReadoutInEditor, BubbleCoversNoLabelAtAnyZoom)
{
    const juce::TemporaryFile zoomFile (".settings");
    const auto savedZoomFile = EditorZoom::getSettingsFile();
    // Points the zoom's settings at a temporary file, so that the zooms set in the loop do not go
    // to the file in use before.
    EditorZoom::useSettingsFile (zoomFile.getFile());
    const auto artwork = juce::ImageCache::getFromMemory (BinaryData::background_png, BinaryData::background_pngSize);

    for (auto zoom : EditorZoom::zooms)
    {
        auto editor = openEditor();
        dynamic_cast<OrvanelDemoAudioProcessorEditor&> (*editor).getZoom().setZoom (zoom);
        EditorView view (*editor);
        auto& readout = readoutOf (*editor);
        const auto pressed = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        for (int index = 0; index < 5; ++index)
            for (auto proportion : { 0.0, 0.5, 0.77, 1.0 })
            {
                // The bubble is measured afresh at each proportion, because the text and so the
                // room it needs can change with the value.
                auto& knob = view.slider (index);
                SCOPED_TRACE (juce::String (ParameterIds::all[index]) + " at " + juce::String (proportion) + ", zoom "
                              + juce::String (zoom));
                knob.setValue (knob.proportionOfLengthToValue (proportion), juce::sendNotificationSync);
                readout.mouseDown (mouseOn (knob, pressed));
                ASSERT_EQ (readout.getShownKnob(), &knob);
                const auto bubble = readout.getBounds();
                EXPECT_TRUE (editor->getLocalBounds().contains (bubble)) << bubble.toString();
                // Brightness runs from 0 to 1 and the brightest pixel decides, so touching one
                // light pixel of a label is enough to fail. The bounds are read as units of the
                // 286 wide editor at each zoom, so this relies on the zoom leaving the layout in
                // those units.
                EXPECT_LT (brightestUnder (artwork, bubble), 0.5f) << bubble.toString() << " " << readout.getText();
                // The switch is a component of its own, so the artwork's brightness cannot stand
                // in for this check.
                EXPECT_FALSE (bubble.intersects (view.link().getBounds())) << bubble.toString();
                EXPECT_FALSE (bubble.contains (knob.getBounds().getCentre()));
                readout.mouseUp (mouseOn (knob));
            }
        closeEditor (editor);
    }
    EditorZoom::useSettingsFile (savedZoomFile);
}

// The keys change a knob without the mouse: the bubble shows the new value, then goes by itself.
TEST_F (ValueReadoutInEditor, KeyChangeShowsTheValueForAMoment)
{
    setParameter (processor, "link", 0.0f);
    auto editor = openEditor();
    EditorView view (*editor);
    auto& readout = readoutOf (*editor);
    auto& keys = dynamic_cast<OrvanelDemoAudioProcessorEditor&> (*editor).getKnobKeys();

    const struct
    {
        // The knob is an index into both view.slider and ParameterIds::all.
        int knob, key;
    } presses[] = {
        { 0, juce::KeyPress::upKey },
        { 1, juce::KeyPress::downKey },
        { 2, juce::KeyPress::pageDownKey },
        { 3, juce::KeyPress::endKey },
        { 4, juce::KeyPress::homeKey },
        { 4, juce::KeyPress::deleteKey },
    };
    for (const auto& p : presses)
    {
        auto& knob = view.slider (p.knob);
        SCOPED_TRACE (juce::String (ParameterIds::all[p.knob]) + " key " + juce::String (p.key));
        // The handler gets the knob as the component the key came from; true means that it used
        // the key.
        ASSERT_TRUE (keys.keyPressed (juce::KeyPress (p.key), &knob));
        ASSERT_EQ (readout.getShownKnob(), &knob);
        EXPECT_EQ (readout.getText(), valueReadoutText (ParameterIds::all[p.knob], knob.getValue()));
        // Calls the timer's callback directly, so the loop sees the bubble go without waiting out
        // the time for each key.
        readout.timerCallback();
        EXPECT_FALSE (readout.isVisible());
    }

    // And by the timer, after its moment.
    ASSERT_TRUE (keys.keyPressed (juce::KeyPress (juce::KeyPress::upKey), &view.drive()));
    // A third of the time must leave the bubble up; two more full periods, two and a third in all,
    // must see it gone.
    pumpMessages (ValueReadout::keyChangeShowMilliseconds / 3);
    EXPECT_TRUE (readout.isVisible());
    pumpMessages (ValueReadout::keyChangeShowMilliseconds * 2);
    EXPECT_FALSE (readout.isVisible());
}
