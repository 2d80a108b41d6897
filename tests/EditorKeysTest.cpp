// The editor from the keyboard: Tab order, the keys on each knob and the link switch, one host
// gesture per change, the focus ring, and what accessibility reads of each control.
#include "tests/support/EditorFixture.h"

using namespace delvox::test;

namespace
{
// What a host sees of one parameter: gestures, and changes made outside one.
struct ParameterWatch : juce::AudioProcessorListener
{
    explicit ParameterWatch (int watched) : index (watched) {}

    void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float) override
    {
        if (i == index)
        {
            ++changes;
            changesOutsideAGesture += begins == ends ? 1 : 0;
        }
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override { begins += i == index ? 1 : 0; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int i) override { ends += i == index ? 1 : 0; }

    const int index;
    int begins = 0, ends = 0, changes = 0, changesOutsideAGesture = 0;
};

int indexOf (const char* id)
{
    for (int i = 0; i < ParameterIds::count; ++i)
        if (juce::String (ParameterIds::all[i]) == id)
            return i;
    return -1;
}

// Presses keys on the editor's controls as the focused control gets them.
struct Keyboard
{
    explicit Keyboard (juce::AudioProcessorEditor& e) : keys (dynamic_cast<OrvanelDemoAudioProcessorEditor&> (e).getKnobKeys()) {}

    bool press (juce::Component& control, const juce::KeyPress& key)
    {
        const auto used = keys.keyPressed (key, &control);
        pumpMessages();
        return used;
    }

    KnobKeys& keys;
};
} // namespace

using EditorKeys = EditorFixture;

TEST_F (EditorKeys, TabVisitsTheControlsInPanelOrder)
{
    auto editor = openEditor();
    EditorView view (*editor);

    // Low-cut and hi-cut at the top, the dial, then mix, link and output along the bottom; the
    // strips take no focus.
    const std::vector<juce::Component*> order { &view.slider (3), &view.slider (2), &view.drive(), &view.slider (4),
                                                &view.link(), &view.output() };
    EXPECT_EQ (juce::KeyboardFocusTraverser().getAllComponents (editor.get()), order);
    for (auto* control : order)
        EXPECT_TRUE (control->getWantsKeyboardFocus());
}

TEST_F (EditorKeys, KeysMoveAKnobAsOneGestureOfTheUsers)
{
    auto editor = openEditor();
    EditorView view (*editor);
    Keyboard keyboard (*editor);
    setParameter (processor, "link", 0.0f);

    using K = juce::KeyPress;
    const struct
    {
        int slider; // in EditorView's order
        const char* id;
        float start;
        int key;
        float expected;
    } rows[] = {
        { 0, "PRE-GAIN", 5.5f, K::upKey, 5.6f },
        { 0, "PRE-GAIN", 5.5f, K::rightKey, 5.6f },
        { 0, "PRE-GAIN", 5.5f, K::downKey, 5.4f },
        { 0, "PRE-GAIN", 5.5f, K::leftKey, 5.4f },
        { 0, "PRE-GAIN", 5.5f, K::pageUpKey, 6.5f },
        { 0, "PRE-GAIN", 5.5f, K::pageDownKey, 4.5f },
        { 0, "PRE-GAIN", 10.5f, K::pageUpKey, 11.0f },
        { 0, "PRE-GAIN", 5.5f, K::homeKey, 0.0f },
        { 0, "PRE-GAIN", 5.5f, K::endKey, 11.0f },
        { 0, "PRE-GAIN", 5.5f, K::deleteKey, 0.0f },
        { 1, "POST-GAIN", -6.5f, K::upKey, -6.4f },
        { 1, "POST-GAIN", -6.5f, K::pageDownKey, -7.5f },
        { 1, "POST-GAIN", -6.5f, K::backspaceKey, 0.0f },
        { 4, "mix", 64.0f, K::downKey, 63.0f },
        { 4, "mix", 64.0f, K::pageUpKey, 74.0f },
        { 4, "mix", 64.0f, K::homeKey, 0.0f },
        // The cutoffs' ranges are skewed: a fine step is 1 % of the knob's travel, and 1 Hz at least.
        { 2, "hi-cut", 20000.0f, K::downKey, 19153.0f },
        { 2, "hi-cut", 12000.0f, K::deleteKey, 20000.0f },
        { 3, "low-cut", 20.0f, K::upKey, 21.0f },
        { 3, "low-cut", 20.0f, K::pageUpKey, 21.0f }, // the skew crowds the low end
        { 3, "low-cut", 850.0f, K::pageUpKey, 1902.0f },
        { 3, "low-cut", 850.0f, K::endKey, 20000.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.id) + " from " + juce::String (row.start) + ", key "
                      + K (row.key).getTextDescription());
        setParameter (processor, row.id, row.start);
        pumpMessages();
        ParameterWatch host (indexOf (row.id));
        processor.addListener (&host);
        EXPECT_TRUE (keyboard.press (view.slider (row.slider), K (row.key)));
        processor.removeListener (&host);

        EXPECT_NEAR (value (row.id), row.expected, row.expected > 1000.0f ? 1.0f : 0.001f);
        EXPECT_EQ (host.begins, 1);
        EXPECT_EQ (host.ends, 1);
        EXPECT_GE (host.changes, 1);
        EXPECT_EQ (host.changesOutsideAGesture, 0);
    }

    // A key that would go past an end changes nothing and tells the host nothing.
    setParameter (processor, "mix", 100.0f);
    ParameterWatch host (indexOf ("mix"));
    processor.addListener (&host);
    EXPECT_TRUE (keyboard.press (view.slider (4), K (K::upKey)));
    processor.removeListener (&host);
    EXPECT_EQ (host.begins + host.changes, 0);
}

TEST_F (EditorKeys, ArrowOnTheDriveWithLinkOnMovesTheOutputToTheLaw)
{
    auto editor = openEditor();
    EditorView view (*editor);
    Keyboard keyboard (*editor);

    ParameterWatch output (indexOf ("POST-GAIN"));
    processor.addListener (&output);
    EXPECT_TRUE (keyboard.press (view.drive(), juce::KeyPress (juce::KeyPress::pageUpKey)));
    processor.removeListener (&output);

    EXPECT_FLOAT_EQ (value ("PRE-GAIN"), 1.0f);
    EXPECT_NEAR (value ("POST-GAIN"), linkedPostGainDb (1.0f), 0.05f);
    EXPECT_EQ (output.changesOutsideAGesture, 0);
}

TEST_F (EditorKeys, SpaceSwitchesTheLinkAsAClick)
{
    auto editor = openEditor();
    EditorView view (*editor);
    Keyboard keyboard (*editor);
    setParameter (processor, "PRE-GAIN", 5.5f);
    setParameter (processor, "link", 0.0f);
    setParameter (processor, "POST-GAIN", -3.0f);
    pumpMessages();

    ParameterWatch link (indexOf ("link"));
    processor.addListener (&link);
    EXPECT_TRUE (keyboard.press (view.link(), juce::KeyPress (juce::KeyPress::spaceKey)));
    processor.removeListener (&link);

    EXPECT_EQ (value ("link"), 1.0f);
    EXPECT_EQ (link.begins, 1);
    EXPECT_EQ (link.ends, 1);
    // As by a click, the switch couples the output to the drive.
    EXPECT_NEAR (value ("POST-GAIN"), linkedPostGainDb (5.5f), 0.05f);

    EXPECT_TRUE (keyboard.press (view.link(), juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (value ("link"), 0.0f);

    // Keys that mean nothing to a control are left to others (Tab to the focus traverser).
    EXPECT_FALSE (keyboard.press (view.link(), juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_FALSE (keyboard.press (view.drive(), juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_FALSE (keyboard.press (view.drive(), juce::KeyPress ('a')));
}

TEST_F (EditorKeys, FocusRingFollowsTheFocusedControl)
{
    auto editor = openEditor();
    EditorView view (*editor);
    Keyboard keyboard (*editor);

    auto* ring = dynamic_cast<FocusMark*> (editor->getChildComponent (editor->getNumChildComponents() - 1));
    ASSERT_NE (ring, nullptr);
    EXPECT_EQ (ring->getMarked(), nullptr);

    for (juce::Component* control : { (juce::Component*) &view.drive(), (juce::Component*) &view.link(), (juce::Component*) &view.slider (3) })
    {
        ring->markFocusOf (control);
        EXPECT_EQ (ring->getMarked(), control);
        EXPECT_EQ (ring->getBounds(), editor->getLocalBounds());

        // Drawn around the control and nowhere else.
        const auto image = ring->createComponentSnapshot (ring->getLocalBounds());
        const auto around = control->getBounds();
        int inside = 0, outside = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    ++(around.contains (x, y) ? inside : outside);
        EXPECT_GT (inside, 100);
        EXPECT_EQ (outside, 0);
    }

    ring->markFocusOf (&view.topStrip());
    EXPECT_EQ (ring->getMarked(), nullptr);
    ring->markFocusOf (nullptr);
    EXPECT_EQ (ring->getMarked(), nullptr);
}

TEST_F (EditorKeys, AccessibilityReadsEachControlsNameAndValue)
{
    setParameter (processor, "PRE-GAIN", 5.5f);
    setParameter (processor, "link", 0.0f);
    setParameter (processor, "POST-GAIN", -6.5f);
    setParameter (processor, "hi-cut", 12000.0f);
    setParameter (processor, "low-cut", 850.0f);
    setParameter (processor, "mix", 64.0f);
    auto editor = openEditor();
    EditorView view (*editor);

    const struct
    {
        juce::Component& control;
        const char* name;
        const char* value;
    } rows[] = {
        { view.drive(), "Delvo", "5.5" },
        { view.output(), "Output", "-6.5 dB" },
        { view.slider (2), "HI-CUT", "12.0 kHz" },
        { view.slider (3), "LOW-CUT", "850 Hz" },
        { view.slider (4), "Mix", "64 %" },
        { view.link(), "LINK", "Off" },
    };

    // What JUCE's accessibility handlers read out: the control's title, and a knob's text for its
    // value or the switch's state.
    const auto valueText = [] (juce::Component& control)
    {
        if (auto* knob = dynamic_cast<juce::Slider*> (&control))
            return knob->getTextFromValue (knob->getValue());
        return juce::String (dynamic_cast<juce::Button&> (control).getToggleState() ? "On" : "Off");
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (row.control.getTitle(), row.name);
        EXPECT_EQ (valueText (row.control), row.value);
    }

    // Values follow the parameters.
    setParameter (processor, "mix", 30.0f);
    setParameter (processor, "link", 1.0f);
    pumpMessages();
    EXPECT_EQ (valueText (view.slider (4)), "30 %");
    EXPECT_EQ (valueText (view.link()), "On");
}
