/*
 * Opens the editor on a real processor, moves its controls by simulated mouse events or its
 * parameters as a host would, and checks three views of the result: the knobs, the parameters with
 * their gestures, and the level of a tone played through the processor. The central rule is that,
 * with the link on, the output follows a law of the drive: a user's move writes it to "POST-GAIN"
 * within a gesture, while a host's move changes only the knob and the sound. Message pumping is
 * part of each scenario, because clicks and some editor updates arrive through the message loop.
 * Listeners are attached after the setup moves, so that they count only the move under test.
 */
#include "tests/support/EditorFixture.h"
#include "tests/support/ProcessorTestAccess.h"

#include <thread>

using namespace delvox::test;

namespace
{
struct Bounds
{
    const char* name;
    // Position among the editor's children, which the layout test passes to EditorView::child.
    int index;
    juce::Rectangle<int> bounds;
};

// The press position stays at the component's centre while the current position is centre plus
// offset, so offset is the distance dragged so far. No modifier keys or buttons are set.
juce::MouseEvent mouseOn (juce::Component& component, juce::Point<float> offset, int clicks)
{
    const auto centre = component.getLocalBounds().toFloat().getCentre();
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), centre + offset, {}, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, centre, now, clicks, false };
}

juce::MouseEvent doubleClickOn (juce::Component& component) { return mouseOn (component, {}, 2); }

// Sets a knob as the user does, inside the drag notifications that a mouse or a wheel gives.
void turnByHand (juce::Slider& knob, double value)
{
    // The scope sends the drag start now and the drag end when the function returns. The
    // synchronous setValue falls between the two, so the host sees the change inside a gesture.
    juce::Slider::ScopedDragNotification drag (knob);
    knob.setValue (value, juce::sendNotificationSync);
}

// Presses the mouse on a slider, drags it up in steps of 10 pixels and lets go.
void dragUp (juce::Slider& slider, int pixels)
{
    slider.mouseDown (mouseOn (slider, {}, 1));
    // Up is negative y, and each offset is measured from the press, not from the last step: 120
    // pixels make twelve drag events, at -10 to -120.
    for (int y = 10; y <= pixels; y += 10)
        slider.mouseDrag (mouseOn (slider, { 0.0f, (float) -y }, 1));
    slider.mouseUp (mouseOn (slider, { 0.0f, (float) -pixels }, 1));
}

// Renders the component alone into an image and looks for a pixel that is not fully transparent,
// so what lies behind the component has no effect.
bool drawsNothing (juce::Component& component)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds());
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}
} // namespace

using Editor = EditorFixture;

TEST_F (Editor, FixedSizeChildrenAndLayout)
{
    auto editor = openEditor();
    EditorView view (*editor);

    EXPECT_EQ (editor->getWidth(), 286);
    EXPECT_EQ (editor->getHeight(), 516);
    EXPECT_FALSE (editor->isResizable());
    // Nine controls, then, hidden until a knob is touched or focused, the value read-out and the
    // focus ring.
    ASSERT_EQ (editor->getNumChildComponents(), 11);
    EXPECT_NE (dynamic_cast<ValueReadout*> (&view.child (9)), nullptr);
    EXPECT_FALSE (view.child (9).isVisible());
    EXPECT_NE (dynamic_cast<FocusMark*> (&view.child (10)), nullptr);
    EXPECT_FALSE (view.child (10).isVisible());

    // The 100-pixel knobs overhang the 286-pixel panel by 7 pixels on both sides: they start at -7
    // on the left and end at 193 + 100 = 293 on the right.
    const Bounds table[] = {
        { "background", 0, { 0, 0, 286, 516 } },
        { "drive", 1, { 53, 143, 180, 180 } },
        { "output", 2, { 193, 352, 100, 100 } },
        { "hi-cut", 3, { 193, 53, 100, 100 } },
        { "low-cut", 4, { -7, 53, 100, 100 } },
        { "mix", 5, { -7, 352, 100, 100 } },
        { "link", 6, { 105, 380, 76, 76 } },
        { "bottom strip", 7, { 0, 468, 286, 48 } },
        { "top strip", 8, { 0, 0, 286, 60 } },
    };
    for (const auto& row : table)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (view.child (row.index).getBounds(), row.bounds);
        EXPECT_TRUE (view.child (row.index).isVisible());
    }
    EXPECT_NO_THROW (view.background());
    EXPECT_NO_THROW (view.link());
    EXPECT_NO_THROW (view.topStrip());

    editor->setSize (300, 600);
    // The drive stays centred across, (300 - 180) / 2 = 60, and 25 pixels above the middle, (600 -
    // 180) / 2 - 25 = 185. The same sum gives 143 at the normal height of 516.
    EXPECT_EQ (view.drive().getPosition(), juce::Point<int> (60, 185));
    EXPECT_EQ (view.bottomStrip().getBounds(), juce::Rectangle<int> (0, 510, 300, 90));
    EXPECT_EQ (view.background().getBounds(), juce::Rectangle<int> (0, 0, 300, 600));
}

TEST_F (Editor, SlidersAreBoundToTheirParameters)
{
    // With the link off, the output knob shows "POST-GAIN" itself.
    setParameter (processor, ParameterIds::link, 0.0f);
    auto editor = openEditor();
    EditorView view (*editor);

    // The first five ids have knobs, in the same order as EditorView::slider. The sixth is the
    // link, which is a button.
    for (int index = 0; index < 5; ++index)
    {
        const auto* id = ParameterIds::all[index];
        SCOPED_TRACE (id);
        auto& slider = view.slider (index);
        const auto& range = processor.apvts.getParameterRange (id);

        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (slider.getMinimum(), range.start);
        EXPECT_EQ (slider.getMaximum(), range.end);
        // The parameter range holds floats and the slider doubles, hence a tolerance here.
        EXPECT_NEAR (slider.getInterval(), range.interval, 1e-6);
        EXPECT_NEAR (slider.getSkewFactor(), range.skew, 1e-6);

        // A host change reaches the knob, a turn of the knob reaches the parameter.
        setParameter (processor, id, range.convertFrom0to1 (0.3f));
        pumpMessages();
        EXPECT_NEAR (slider.getValue(), value (id), 1e-3);

        // With synchronous notification the parameter has its new value when setValue returns, so
        // the next check needs no message pumping.
        slider.setValue (range.convertFrom0to1 (0.8f), juce::sendNotificationSync);
        // The parameter rounds to its step, so the expected value is the snapped one rather than
        // the exact 0.8 point of the range.
        EXPECT_NEAR (value (id), range.snapToLegalValue (range.convertFrom0to1 (0.8f)), 1e-3);
    }

    const auto& rotary = view.drive().getRotaryParameters();
    EXPECT_EQ (rotary.startAngleRadians, 0.0f);
    // The drive turns from 0 to 330 degrees (5.7595868 radians). The output knob goes from 216 to
    // 504 degrees, a sweep of 288.
    EXPECT_FLOAT_EQ (rotary.endAngleRadians, 5.7595868f);
    EXPECT_TRUE (rotary.stopAtEnd);
    EXPECT_FLOAT_EQ (view.output().getRotaryParameters().startAngleRadians, 1.2f * juce::MathConstants<float>::pi);
    EXPECT_FLOAT_EQ (view.output().getRotaryParameters().endAngleRadians, 2.8f * juce::MathConstants<float>::pi);
}

TEST_F (Editor, DoubleClickReturnsEachKnobToItsDefault)
{
    // With the link on, resetting the drive would write the output as well. Off, each row touches
    // only its own parameter.
    setParameter (processor, ParameterIds::link, 0.0f);
    auto editor = openEditor();
    EditorView view (*editor);

    for (int index = 0; index < 5; ++index)
    {
        const auto* id = ParameterIds::all[index];
        SCOPED_TRACE (id);
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (0.37f);
        pumpMessages();
        // Without this, a parameter whose default happened to be the start value would pass even
        // if the double-click did nothing.
        ASSERT_NE (parameter->getValue(), parameter->getDefaultValue());

        auto& slider = view.slider (index);
        slider.mouseDoubleClick (doubleClickOn (slider));
        pumpMessages();
        EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue());
    }
}

TEST_F (Editor, StripsTakeNoFocusAndDrawNothing)
{
    auto editor = openEditor();
    EditorView view (*editor);

    EXPECT_TRUE (view.link().getClickingTogglesState());
    for (auto* strip : { &view.topStrip(), &view.bottomStrip() })
    {
        EXPECT_FALSE (strip->getWantsKeyboardFocus());
        EXPECT_EQ (strip->getButtonText(), juce::String());
        // Passing false leaves any query parameters out of the text that is compared.
        EXPECT_EQ (strip->getURL().toString (false), DELVOX_HOME_PAGE);
        EXPECT_EQ (strip->getMouseCursor(), juce::MouseCursor::PointingHandCursor);
        EXPECT_TRUE (drawsNothing (*strip));
    }
}

TEST_F (Editor, LinkSwitchShowsItsState)
{
    auto editor = openEditor();
    EditorView view (*editor);
    auto& link = view.link();

    EXPECT_TRUE (link.getToggleState());
    setParameter (processor, ParameterIds::link, 0.0f);
    pumpMessages();
    EXPECT_FALSE (link.getToggleState());

    // The off picture while the switch is up; the on picture while it is down or on.
    EXPECT_EQ (link.getNormalImage().getWidth(), 151);
    EXPECT_EQ (link.getDownImage().getHeight(), 152);
    // These two checks compare which pixel storage an image uses, not its colours: the down
    // picture has its own, while the hover picture shares the normal one, so hovering changes
    // nothing.
    EXPECT_FALSE (link.getNormalImage().getPixelData() == link.getDownImage().getPixelData());
    EXPECT_EQ (link.getOverImage().getPixelData(), link.getNormalImage().getPixelData());
}

TEST_F (Editor, LinkCouplesTheOutputToTheDrive)
{
    auto editor = openEditor();
    EditorView view (*editor);

    // Outputs are the law rounded to the parameter's 0.1 dB step. The first row leaves the drive
    // at its default of 0, and the later ones move it both up and down.
    const struct
    {
        float drive;
        float output;
    } law[] = { { 0.0f, 0.0f }, { 11.0f, -20.0f }, { 5.5f, -13.2f }, { 1.0f, -4.7f } };
    for (const auto& row : law)
    {
        SCOPED_TRACE (row.drive);
        turnByHand (view.drive(), row.drive);
        pumpMessages();
        EXPECT_NEAR (value (ParameterIds::postGain), row.output, 1e-4f);
        EXPECT_NEAR (view.output().getValue(), row.output, 1e-4);
    }

    // A hand-set output holds until the drive moves again.
    turnByHand (view.output(), -3.0);
    pumpMessages();
    EXPECT_NEAR (value (ParameterIds::postGain), -3.0f, 1e-4f);
    turnByHand (view.drive(), 11.0);
    pumpMessages();
    EXPECT_NEAR (value (ParameterIds::postGain), -20.0f, 1e-4f);

    // Host automation of the drive moves the output control with it, but not "POST-GAIN": the
    // processor applies the law itself, and the host records nothing it did not play.
    setParameter (processor, ParameterIds::preGain, 5.5f);
    pumpMessages();
    EXPECT_NEAR (view.output().getValue(), -13.2, 1e-4);
    EXPECT_NEAR (value (ParameterIds::postGain), -20.0f, 1e-4f);
}

TEST_F (Editor, LinkOffLeavesTheOutputAndStillAsksForAnUpdate)
{
    auto editor = openEditor();
    EditorView view (*editor);

    // triggerClick only posts the click, so the link changes when the messages are pumped.
    view.link().triggerClick();
    pumpMessages();
    EXPECT_EQ (value (ParameterIds::link), 0.0f);

    view.output().setValue (-6.0, juce::sendNotificationSync);
    pumpMessages();
    // Cleared by hand so that the check below sees only what the drive's move sets. It is read
    // before any pumping, so the request has to be made synchronously within setValue.
    processor.needsUpdate = false;
    view.drive().setValue (9.0, juce::sendNotificationSync);
    EXPECT_TRUE (processor.needsUpdate.load());
    pumpMessages();
    EXPECT_NEAR (value (ParameterIds::postGain), -6.0f, 1e-4f);

    processor.needsUpdate = false;
    view.output().setValue (-7.0, juce::sendNotificationSync);
    EXPECT_TRUE (processor.needsUpdate.load());

    // Turning the link on moves the output at once; turning it off leaves it there.
    view.link().triggerClick();
    pumpMessages();
    EXPECT_EQ (value (ParameterIds::link), 1.0f);
    // The drive is still at 9.0, where the law gives -17.7327 dB, or -17.7 on the parameter's
    // step.
    EXPECT_NEAR (value (ParameterIds::postGain), -17.7f, 1e-4f);
    view.link().triggerClick();
    pumpMessages();
    EXPECT_EQ (value (ParameterIds::link), 0.0f);
    EXPECT_NEAR (value (ParameterIds::postGain), -17.7f, 1e-4f);

    // The host switching the link on moves the output control, and the processor applies the law;
    // "POST-GAIN" stays as it was.
    view.drive().setValue (1.0, juce::sendNotificationSync);
    pumpMessages();
    setParameter (processor, ParameterIds::link, 1.0f);
    pumpMessages();
    EXPECT_NEAR (view.output().getValue(), -4.7, 1e-4);
    EXPECT_NEAR (value (ParameterIds::postGain), -17.7f, 1e-4f);
    delvox::test::prepare (processor, 48000.0, 64, 2);
    juce::AudioBuffer<float> block (2, 64);
    juce::MidiBuffer midi;
    // A silent block is enough, as the check reads the gain the engine was set to, not the audio.
    block.clear();
    processor.processBlock (block, midi);
    // The engine gets the law unrounded, about -4.7445 dB at drive 1, while the knob above shows
    // -4.7 and the parameter still holds -17.7.
    EXPECT_FLOAT_EQ (ProcessorTestAccess::engine (processor).settings().outputDb, linkedPostGainDb (1.0f));
}

TEST_F (Editor, OpeningTheEditorWritesNothingAndShowsWhatIsHeard)
{
    // At drive 5.5 the law gives -13.2 dB, so a stored -2 dB is well off it. An editor that wrote
    // the law on opening would show up in the parameter values below.
    setParameter (processor, ParameterIds::preGain, 5.5f);
    setParameter (processor, ParameterIds::postGain, -2.0f);

    for (const bool link : { false, true })
    {
        SCOPED_TRACE (link ? "link on" : "link off");
        setParameter (processor, ParameterIds::link, link ? 1.0f : 0.0f);
        auto editor = openEditor();
        for (int index = 0; index < 6; ++index)
            EXPECT_EQ (value (ParameterIds::all[index]), (std::array<float, 6> { 5.5f, -2.0f, 20000.0f, 20.0f, 100.0f, link ? 1.0f : 0.0f }[(size_t) index]));
        // With the link on, the knob shows the law although the parameter keeps its -2 dB. With
        // the link off, the knob shows the parameter.
        EXPECT_NEAR (EditorView (*editor).output().getValue(), link ? -13.2 : -2.0, 1e-4);
        closeEditor (editor);
    }
}

namespace
{
// Counts what a host sees of "POST-GAIN" (index 1): gestures, and changes made outside one.
struct OutputGestures : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (index == 1)
        {
            ++changes;
            // Equal counts mean no gesture is open, so the change came outside one. Between a
            // begin and its end, begins is one ahead.
            changesOutsideAGesture += begins == ends ? 1 : 0;
        }
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begins += index == 1 ? 1 : 0; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ends += index == 1 ? 1 : 0; }

    int begins = 0, ends = 0, changes = 0, changesOutsideAGesture = 0;
};

// A 1 kHz tone through the processor, one block at a time, as a host plays it.
struct TonePlayer
{
    static constexpr double rate = 48000.0;
    // At 48 kHz a block lasts 10 ms and holds whole periods of the tone. Replaying the same
    // samples therefore joins without a jump in phase, and each block can be measured by itself.
    static constexpr int block = 480; // ten periods

    explicit TonePlayer (OrvanelDemoAudioProcessor& p, bool nonRealtime = false) : processor (p)
    {
        delvox::test::prepare (processor, rate, block, 2, nonRealtime);
    }

    // The tone's level in the next block's output, in dB.
    double levelOfNextBlock()
    {
        // processBlock works in place and leaves its output in the buffer, so the tone is copied
        // in afresh for each block.
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, tone.data(), block);
        processor.processBlock (buffer, midi);
        // Both channels carry the same tone, but only the first is measured.
        const Signal out (buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        return toDb (toneAmplitude (out, 1000.0, rate, 0, block));
    }

    // The level once the 0.1 s gain ramps have settled.
    double settledLevel()
    {
        // Twenty blocks of 10 ms make 0.2 s, twice the ramp time. The level returned is that of
        // the block after them.
        for (int i = 0; i < 20; ++i)
            levelOfNextBlock();
        return levelOfNextBlock();
    }

    // Held by reference, so the processor must outlive the player.
    OrvanelDemoAudioProcessor& processor;
    const Signal tone = sine (1000.0, 0.25f, rate, block);
    juce::AudioBuffer<float> buffer { 2, block };
    juce::MidiBuffer midi;
};

// Runs `work` on a thread of its own, as a host's audio or bounce thread, while the message
// thread waits: nothing the editor would do through the message loop happens meanwhile.
void withoutMessageLoop (const std::function<void()>& work)
{
    // join blocks the calling thread until the work is done, so anything the work captured by
    // reference stays valid and no messages are dispatched in the meantime.
    std::thread thread (work);
    thread.join();
}
} // namespace

TEST_F (Editor, HandSetOutputHoldsOpenOrClosedUntilTheDriveMoves)
{
    TonePlayer player (processor);
    auto editor = openEditor();
    EditorView view (*editor);

    turnByHand (view.drive(), 9.0);
    const auto onTheLaw = player.settledLevel();
    turnByHand (view.output(), -7.7);
    pumpMessages();
    const auto handSet = player.settledLevel();
    // The drive is the same for both readings, so only the output gain differs: -7.7 against
    // -17.7327 dB should raise the level by about 10.03 dB.
    EXPECT_NEAR (handSet - onTheLaw, -7.7 - linkedPostGainDb (9.0f), 0.05);

    // Another parameter moving, from the host, leaves the hand-set output alone; so does closing
    // the editor, and opening it again.
    withoutMessageLoop ([&]
                        { setParameter (processor, ParameterIds::hiCut, 19000.0f); });
    EXPECT_NEAR (player.settledLevel(), handSet, 0.05);
    closeEditor (editor);
    EXPECT_NEAR (player.settledLevel(), handSet, 0.05);
    editor = openEditor();
    EditorView reopened (*editor);
    EXPECT_NEAR (reopened.output().getValue(), -7.7, 1e-4);
    EXPECT_NEAR (player.settledLevel(), handSet, 0.05);

    // It gives way to the law once the drive moves, also when the host moves it away and back
    // before the editor hears of it.
    withoutMessageLoop ([&]
                        {
                            // The drive goes from 9 to 5 and back, with a block processed in
                            // between so that the processor meets the new value. Comparing the
                            // values before and after would show no move at all, yet the hand-set
                            // output must still give way.
                            setParameter (processor, ParameterIds::preGain, 5.0f);
                            player.levelOfNextBlock();
                            setParameter (processor, ParameterIds::preGain, 9.0f); });
    EXPECT_NEAR (player.settledLevel(), onTheLaw, 0.05);
    pumpMessages (250); // the output control catches up on its timer
    EXPECT_NEAR (player.settledLevel(), onTheLaw, 0.05);
    EXPECT_NEAR (reopened.output().getValue(), -17.7, 1e-4);
    // The move came from the host, so the parameter keeps the user's -7.7 dB while the sound and
    // the knob follow the law.
    EXPECT_NEAR (value (ParameterIds::postGain), -7.7f, 1e-4f);
}

TEST_F (Editor, HostDriveAutomationSoundsAsWithoutEditorAndRecordsNothing)
{
    // 0 to 11 and back over 2 s, one value a block, with the link on; non-real-time, as a bounce.
    constexpr int blocks = (int) (2.0 * TonePlayer::rate) / TonePlayer::block;
    // A triangle over 200 blocks, rounded to the drive's 0.1 steps: 0 at block 0, 5.5 at block 50,
    // 11 at block 100 and 0 again at block 200.
    auto driveAt = [] (int block)
    {
        const auto position = (float) block / (float) blocks;
        return std::round (11.0f * (1.0f - std::abs (2.0f * position - 1.0f)) * 10.0f) / 10.0f;
    };

    // Indexed by withEditor: 0 holds the levels without an editor, 1 those with it open.
    std::vector<double> levels[2];
    for (bool withEditor : { false, true })
    {
        SCOPED_TRACE (withEditor ? "editor open" : "no editor");
        OrvanelDemoAudioProcessor host;
        TonePlayer player (host, true);
        // Declared after the processor, so on every way out of the loop body the editor is
        // destroyed first.
        std::unique_ptr<juce::AudioProcessorEditor> editor (withEditor ? host.createEditor() : nullptr);
        pumpMessages();
        player.settledLevel();

        // Attached only once the editor is open and the level has settled, so the counts cover the
        // sweep and the messages pumped after it.
        OutputGestures recorder;
        host.addListener (&recorder);
        withoutMessageLoop ([&]
                            {
                                // The loop includes block 200, so the sweep ends with the drive
                                // back at 0. The knob and parameter checks below rely on that.
                                for (int block = 0; block <= blocks; ++block)
                                {
                                    setParameter (host, ParameterIds::preGain, driveAt (block));
                                    levels[withEditor].push_back (player.levelOfNextBlock());
                                } });
        pumpMessages();
        host.removeListener (&recorder);

        EXPECT_EQ (recorder.begins, 0);
        EXPECT_EQ (recorder.changes, 0);
        EXPECT_EQ (getParameter (host, ParameterIds::postGain), 0.0f);
        if (editor != nullptr)
        {
            EXPECT_EQ (EditorView (*editor).output().getValue(), 0.0); // the law at drive 0
            host.editorBeingDeleted (editor.get());
        }
    }

    // Per block, once the first 0.1 s of ramps have passed.
    double largest = 0.0;
    // 0.1 s is ten blocks, so the comparison starts at index 10 in both runs.
    for (size_t block = (size_t) (0.1 * TonePlayer::rate / TonePlayer::block); block < levels[0].size(); ++block)
        largest = std::max (largest, std::abs (levels[1][block] - levels[0][block]));
    EXPECT_LE (largest, 0.05);

    // The drive did sweep the law: without it the output would have risen by 20 dB at full drive.
    const auto [quietest, loudest] = std::minmax_element (levels[0].begin(), levels[0].end());
    EXPECT_GT (*loudest - *quietest, 5.0);
}

TEST_F (Editor, ReopenedEditorReusesTheDecodedBackground)
{
    auto first = openEditor();
    const auto firstPixels = EditorView (*first).background().getImage().getPixelData();
    closeEditor (first);

    for (int round = 0; round < 20; ++round)
    {
        auto editor = openEditor();
        const auto image = EditorView (*editor).background().getImage();
        // Twice the editor's width of 286 pixels.
        EXPECT_EQ (image.getWidth(), 572);
        EXPECT_EQ (image.getFormat(), juce::Image::RGB);
        // Compares the storage, not the colours: a fresh decode with equal pixels would fail here.
        EXPECT_EQ (image.getPixelData(), firstPixels);
        closeEditor (editor);
        EXPECT_FALSE (processor.editorOpen.load());
    }
}

TEST_F (Editor, OutputGesturesBelongToTheUser)
{
    auto editor = openEditor();
    EditorView view (*editor);

    // What the host sees of "POST-GAIN" for each way the drive or the link moves with the editor
    // open: one gesture for each thing the user does, none for what the host does itself.
    const struct
    {
        const char* name;
        bool link;
        std::function<void()> move;
        // Expected number of begin and end pairs on "POST-GAIN". Zero also means that the
        // parameter must not change at all.
        int gestures;
    } rows[] = {
        { "drive dragged, link on", true, [&]
          { dragUp (view.drive(), 120); },
          1 },
        { "drive dragged, link off", false, [&]
          { dragUp (view.drive(), 120); },
          0 },
        { "drive double-clicked, link on", true, [&]
          { view.drive().mouseDoubleClick (doubleClickOn (view.drive())); },
          1 },
        { "drive turned by the wheel, link on", true, [&]
          { view.drive().mouseWheelMove (mouseOn (view.drive(), {}, 0), juce::MouseWheelDetails { 0.0f, 0.5f, false, false, false }); },
          1 },
        { "drive moved by the host, link on", true, [&]
          { setParameter (processor, "PRE-GAIN", 8.8f); },
          0 },
        { "drive moved by the host from its own thread, link on", true, [&]
          { withoutMessageLoop ([&]
                                { setParameter (processor, "PRE-GAIN", 8.8f); }); },
          0 },
        { "link switched on by a click", false, [&]
          { view.link().triggerClick(); },
          1 },
        { "link switched on by the host", false, [&]
          { setParameter (processor, "link", 1.0f); },
          0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        setParameter (processor, "link", row.link ? 1.0f : 0.0f);
        // The order matters: with the link on, turning the drive writes the law to the output, so
        // the output is set to -3 dB last to put it off the law before the move.
        turnByHand (view.drive(), 2.0);
        turnByHand (view.output(), -3.0);
        pumpMessages();

        OutputGestures host;
        processor.addListener (&host);
        row.move();
        // Pumped while the listener is still attached, so that a posted click and updates made
        // through the message loop are counted too.
        pumpMessages();
        processor.removeListener (&host);

        EXPECT_EQ (host.begins, row.gestures);
        EXPECT_EQ (host.ends, row.gestures);
        EXPECT_EQ (host.changesOutsideAGesture, 0);
        EXPECT_EQ (host.changes > 0, row.gestures > 0);

        // The output control shows the law whenever the link is on; "POST-GAIN" holds it only
        // where the user made the move.
        const auto law = linkedPostGainDb (value ("PRE-GAIN"));
        if (isLinkOn (value ("link")))
        {
            EXPECT_NEAR (view.output().getValue(), law, 0.05);
        }
        // The tolerance is half of the parameter's 0.1 dB step, enough for the rounding of the
        // law.
        EXPECT_NEAR (value ("POST-GAIN"), row.gestures > 0 ? law : -3.0f, 0.05f);
    }
}

TEST_F (Editor, OpeningTellsTheHostNothing)
{
    const struct
    {
        float drive, postGain;
        bool link;
        int gestures;
    } rows[] = {
        { 1.0f, -4.7f, true, 0 },   // the law gives -4.7445: on its 0.1 dB step already
        { 5.5f, -13.2f, true, 0 },  // -13.1951
        { 9.0f, -17.7f, true, 0 },  // -17.7327
        { 11.0f, -20.0f, true, 0 }, // -20 exactly
        { 5.5f, -2.0f, true, 0 },   // off the law: heard as the law, written as it is
        { 5.5f, -2.0f, false, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.drive) + " " + juce::String (row.postGain) + (row.link ? " on" : " off"));
        setParameter (processor, "PRE-GAIN", row.drive);
        setParameter (processor, "POST-GAIN", row.postGain);
        setParameter (processor, "link", row.link ? 1.0f : 0.0f);
        // Lets updates caused by the three settings finish before the listener is attached, so
        // they are not counted against the opening.
        pumpMessages();

        OutputGestures host;
        processor.addListener (&host);
        auto editor = openEditor();
        processor.removeListener (&host);

        EXPECT_EQ (host.begins, row.gestures);
        EXPECT_EQ (host.ends, row.gestures);
        EXPECT_EQ (host.changes, row.gestures);
        closeEditor (editor);
    }
}

TEST_F (Editor, OneLinkThresholdForSwitchCouplingAndProcessor)
{
    auto editor = openEditor();
    EditorView view (*editor);
    auto* link = processor.apvts.getParameter ("link");

    // 0.49 and 0.5 sit on either side of the threshold, and 0.3 and 0.607 check that values
    // between the ends are treated as fully off or on.
    for (float normalised : { 0.0f, 0.3f, 0.49f, 0.5f, 0.607f, 1.0f })
    {
        SCOPED_TRACE (normalised);
        const bool on = normalised >= 0.5f;
        // Each row starts from link off and -3 dB, so what the row before left behind cannot
        // decide the result.
        link->setValueNotifyingHost (0.0f);
        setParameter (processor, "POST-GAIN", -3.0f);
        pumpMessages();
        const auto output = value ("POST-GAIN");
        link->setValueNotifyingHost (normalised);
        pumpMessages();

        EXPECT_EQ (view.link().getToggleState(), on);
        // The parameter itself snaps: 0.607 set by the host reads back as 1.0, and 0.49 as 0.0.
        EXPECT_EQ (link->getValue(), on ? 1.0f : 0.0f);
        EXPECT_EQ (value ("link"), on ? 1.0f : 0.0f);

        // The drive takes 1, 4, 5.9, 6, about 7.07 and 11 in turn. A repeated value would be no
        // move, and the link would have nothing to pass on.
        turnByHand (view.drive(), 1.0 + 10.0 * normalised); // a new drive on every row
        pumpMessages();
        EXPECT_EQ (value ("POST-GAIN") != output, on);
    }
}

TEST_F (Editor, OpeningAndClosingNeverMovesTheLevel)
{
    constexpr double rate = 48000.0;
    constexpr int block = 480; // ten periods of the 1 kHz tone
    const auto tone = sine (1000.0, 0.25f, rate, block);

    // In the rows with the link on, the stored output is far from the law: at drive 5.5 it is 0 dB
    // against -13.2. A switch between the two on opening or closing would be a jump of several dB.
    const struct
    {
        float drive, postGain;
        bool link;
    } settings[] = { { 11.0f, 0.0f, true }, { 5.5f, 0.0f, true }, { 3.0f, -17.0f, true }, { 7.3f, -6.0f, false } };

    for (const auto& s : settings)
        for (bool messageLoopRuns : { false, true })
        {
            SCOPED_TRACE (juce::String ("drive ") + juce::String (s.drive) + (s.link ? ", link on" : ", link off")
                          + (messageLoopRuns ? ", message loop between blocks" : ", no message loop"));
            OrvanelDemoAudioProcessor host;
            setParameter (host, "PRE-GAIN", s.drive);
            setParameter (host, "POST-GAIN", s.postGain);
            setParameter (host, "link", s.link ? 1.0f : 0.0f);
            delvox::test::prepare (host, rate, block, 2);

            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            auto levelOfNextBlock = [&]
            {
                for (int channel = 0; channel < 2; ++channel)
                    buffer.copyFrom (channel, 0, tone.data(), block);
                host.processBlock (buffer, midi);
                const Signal out (buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
                // In this variant the editor's timers and posted messages get to run between
                // blocks. In the other, nothing is dispatched while the level is measured.
                if (messageLoopRuns)
                    pumpMessages (5);
                return toDb (toneAmplitude (out, 1000.0, rate, 0, block));
            };

            for (int i = 0; i < 20; ++i)
                levelOfNextBlock();
            // The reference is taken before any editor exists, after 0.2 s for the gain ramps.
            const auto level = levelOfNextBlock();

            double largestMove = 0.0;
            auto run = [&] (int blocks)
            {
                for (int i = 0; i < blocks; ++i)
                    largestMove = std::max (largestMove, std::abs (levelOfNextBlock() - level));
            };

            for (int round = 0; round < 3; ++round)
            {
                std::unique_ptr<juce::AudioProcessorEditor> editor (host.createEditor());
                // Twelve blocks last 0.12 s, longer than the 0.1 s ramp, so a change of gain would
                // reach its full size within each stretch.
                run (12);
                // The processor is told before the editor is destroyed, and the blocks that follow
                // then run without an editor.
                host.editorBeingDeleted (editor.get());
                editor.reset();
                run (12);
            }
            EXPECT_LE (largestMove, 0.05);
        }
}

TEST_F (Editor, InTheApplicationOnlyTheUsersGesturesWriteTheOutput)
{
    // The application's menu loads states: a drive change that comes from there writes nothing.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    OrvanelDemoAudioProcessor application;
    // The processor takes its type while it is constructed, so the setting is put back at once.
    // Left in place, it would make processors built later count as standalone too.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    std::unique_ptr<juce::AudioProcessorEditor> editor (application.createEditor());
    pumpMessages();

    OutputGestures host;
    application.addListener (&host);
    setParameter (application, ParameterIds::preGain, 5.5f);
    pumpMessages();
    EXPECT_EQ (getParameter (application, ParameterIds::postGain), 0.0f);
    EXPECT_NEAR (EditorView (*editor).output().getValue(), -13.2, 1e-4);
    // The host's change moved the knob but opened no gesture, so the count of one after the drag
    // below belongs entirely to the drag.
    EXPECT_EQ (host.begins, 0);

    dragUp (EditorView (*editor).drive(), 40);
    pumpMessages();
    application.removeListener (&host);
    // The drive is read back because the test does not fix where a 40-pixel drag from 5.5 ends.
    EXPECT_NEAR (getParameter (application, ParameterIds::postGain), linkedPostGainDb (getParameter (application, ParameterIds::preGain)), 0.05f);
    EXPECT_EQ (host.begins, 1);
    application.editorBeingDeleted (editor.get());
}
