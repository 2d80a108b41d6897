#include "tests/support/EditorFixture.h"

#include <BinaryData.h>

using namespace delvox::test;

namespace
{
// The editor as a window shows it: inside a parent that takes the editor's scaled size.
struct ZoomedEditor
{
    explicit ZoomedEditor (juce::AudioProcessorEditor& e) : editor (e)
    {
        parent.addAndMakeVisible (editor);
        fit();
    }

    ~ZoomedEditor() { parent.removeChildComponent (&editor); }

    void fit() { parent.setSize (juce::roundToInt (area (editor).getWidth()), juce::roundToInt (area (editor).getHeight())); }

    // A component's bounds in the parent's pixels.
    juce::Rectangle<float> area (juce::Component& c) const
    {
        return parent.getLocalArea (&c, c.getLocalBounds().toFloat());
    }

    juce::Image snapshot() { return parent.createComponentSnapshot (parent.getLocalBounds(), true, 1.0f); }

    juce::AudioProcessorEditor& editor;
    juce::Component parent;
};

struct ZoomCase
{
    float zoom;
    juce::Rectangle<float> editor, drive, output, hiCut, lowCut, mix, link, bottomStrip, topStrip;
};

// Every child where the window shows it, in its pixels.
const ZoomCase zoomCases[] = {
    { 1.0f, { 0, 0, 286, 516 }, { 53, 143, 180, 180 }, { 193, 352, 100, 100 }, { 193, 53, 100, 100 }, { -7, 53, 100, 100 }, { -7, 352, 100, 100 }, { 105, 380, 76, 76 }, { 0, 468, 286, 48 }, { 0, 0, 286, 60 } },
    { 1.5f, { 0, 0, 429, 774 }, { 79.5f, 214.5f, 270, 270 }, { 289.5f, 528, 150, 150 }, { 289.5f, 79.5f, 150, 150 }, { -10.5f, 79.5f, 150, 150 }, { -10.5f, 528, 150, 150 }, { 157.5f, 570, 114, 114 }, { 0, 702, 429, 72 }, { 0, 0, 429, 90 } },
    { 2.0f, { 0, 0, 572, 1032 }, { 106, 286, 360, 360 }, { 386, 704, 200, 200 }, { 386, 106, 200, 200 }, { -14, 106, 200, 200 }, { -14, 704, 200, 200 }, { 210, 760, 152, 152 }, { 0, 936, 572, 96 }, { 0, 0, 572, 120 } },
};

// Largest and mean difference over the colour channels of the pixels where `where` holds.
struct Difference
{
    int largest = 0;
    double mean = 0.0;
};

template <typename Where>
Difference compare (const juce::Image& a, juce::Point<int> originA, const juce::Image& b, Where where)
{
    Difference d;
    long count = 0;
    for (int y = 0; y < b.getHeight(); ++y)
        for (int x = 0; x < b.getWidth(); ++x)
        {
            if (! where (x, y))
                continue;
            const auto p = a.getPixelAt (originA.x + x, originA.y + y), q = b.getPixelAt (x, y);
            for (auto delta : { p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue() })
            {
                d.largest = std::max (d.largest, std::abs (delta));
                d.mean += std::abs (delta);
                ++count;
            }
        }
    d.mean /= (double) std::max (1L, count);
    return d;
}

juce::Image upscaled (const juce::Image& image, int factor)
{
    return image.rescaled (image.getWidth() * factor, image.getHeight() * factor, juce::Graphics::lowResamplingQuality);
}

class EditorZoomTest : public EditorFixture
{
protected:
    void TearDown() override { EditorZoom::useSettingsFile (saved); }
    void SetUp() override
    {
        saved = EditorZoom::getSettingsFile();
        EditorZoom::useSettingsFile (file.getFile());
    }

    // Opens an editor and sets its zoom as the menu does.
    std::unique_ptr<juce::AudioProcessorEditor> openAt (float zoom)
    {
        auto editor = openEditor();
        zoomOf (*editor).setZoom (zoom);
        return editor;
    }

    static EditorZoom& zoomOf (juce::AudioProcessorEditor& editor)
    {
        return dynamic_cast<OrvanelDemoAudioProcessorEditor&> (editor).getZoom();
    }

    juce::File saved;
    juce::TemporaryFile file { ".settings" };
};
} // namespace

TEST_F (EditorZoomTest, EditorAndChildrenScaleAsAWhole)
{
    for (const auto& c : zoomCases)
    {
        SCOPED_TRACE (c.zoom);
        auto editor = openAt (c.zoom);
        ZoomedEditor window (*editor);
        EditorView view (*editor);

        // The layout itself stays that of the 286 x 516 editor.
        EXPECT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (286, 516));
        EXPECT_EQ (view.drive().getBounds(), juce::Rectangle<int> (53, 143, 180, 180));

        const std::pair<juce::Component*, juce::Rectangle<float>> expected[] = {
            { editor.get(), c.editor },
            { &view.drive(), c.drive },
            { &view.output(), c.output },
            { &view.slider (2), c.hiCut },
            { &view.slider (3), c.lowCut },
            { &view.slider (4), c.mix },
            { &view.link(), c.link },
            { &view.bottomStrip(), c.bottomStrip },
            { &view.topStrip(), c.topStrip },
            { &view.background(), c.editor },
        };
        for (auto& [component, bounds] : expected)
        {
            const auto shown = window.area (*component);
            EXPECT_NEAR (shown.getX(), bounds.getX(), 0.01f) << component->getName();
            EXPECT_NEAR (shown.getY(), bounds.getY(), 0.01f);
            EXPECT_NEAR (shown.getWidth(), bounds.getWidth(), 0.01f);
            EXPECT_NEAR (shown.getHeight(), bounds.getHeight(), 0.01f);
        }
        EXPECT_EQ (window.parent.getWidth(), juce::roundToInt (c.editor.getWidth()));
        closeEditor (editor);
    }
}

TEST_F (EditorZoomTest, HostScaleAppliesOnTopOfTheZoom)
{
    auto editor = openAt (1.5f);
    editor->setScaleFactor (2.0f);
    EXPECT_EQ (editor->getTransform(), juce::AffineTransform::scale (3.0f));
    EXPECT_EQ (zoomOf (*editor).getZoom(), 1.5f);

    zoomOf (*editor).setZoom (1.0f);
    EXPECT_EQ (editor->getTransform(), juce::AffineTransform::scale (2.0f));
    closeEditor (editor);
}

TEST_F (EditorZoomTest, ChoiceIsKeptForTheNextEditorAndOutsideTheState)
{
    EXPECT_EQ (EditorZoom::getStoredZoom(), 1.0f) << "no choice yet: 100 %";
    auto editor = openEditor();
    EXPECT_TRUE (editor->getTransform().isIdentity());

    juce::MemoryBlock at100, at200;
    processor.getStateInformation (at100);
    zoomOf (*editor).setZoom (2.0f);
    processor.getStateInformation (at200);
    EXPECT_EQ (at100, at200);
    closeEditor (editor);

    auto reopened = openEditor();
    EXPECT_EQ (reopened->getTransform(), juce::AffineTransform::scale (2.0f));
    EXPECT_TRUE (file.getFile().loadFileAsString().contains ("zoom"));
    closeEditor (reopened);

    // An unreadable or odd stored value gives 100 % or the nearest offered zoom.
    const std::pair<const char*, float> stored[] = {
        { "not xml", 1.0f },
        { "<PROPERTIES><VALUE name=\"zoom\" val=\"1.6\"/></PROPERTIES>", 1.5f },
        { "<PROPERTIES><VALUE name=\"zoom\" val=\"nan\"/></PROPERTIES>", 1.0f },
    };
    for (auto [text, zoom] : stored)
    {
        SCOPED_TRACE (text);
        ASSERT_TRUE (file.getFile().replaceWithText (text));
        EXPECT_EQ (EditorZoom::getStoredZoom(), zoom);
    }
}

TEST_F (EditorZoomTest, MenuOffersTheFourZoomsAndTicksTheCurrentOne)
{
    auto editor = openAt (1.5f);
    auto menu = zoomOf (*editor).createMenu();
    juce::StringArray names, ticked;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
            continue;
        names.add (item.text);
        if (item.isTicked)
            ticked.add (item.text);
        if (item.text == "200 %")
            item.action();
    }
    EXPECT_EQ (names, juce::StringArray ({ "100 %", "125 %", "150 %", "200 %" }));
    EXPECT_EQ (ticked, juce::StringArray ({ "150 %" }));
    EXPECT_EQ (zoomOf (*editor).getZoom(), 2.0f);
    EXPECT_EQ (EditorZoom::getStoredZoom(), 2.0f);
    closeEditor (editor);
}

// The application's window at 100 %: the 286 x 516 editor in a 1-pixel border, under a 26-pixel
// title bar and the 30-pixel mute bar. At another zoom only the editor's part grows.
TEST (EditorZoomFit, WindowFitsTheUsableAreaAtAZoom)
{
    const juce::Rectangle<int> window { 100, 200, 288, 574 }, editor { 101, 257, 286, 516 }, unscaled { 0, 0, 286, 516 };
    struct Case
    {
        float zoom;
        juce::Rectangle<int> usable;
        juce::BorderSize<int> frame;
        bool fits;
    };
    const Case cases[] = {
        { 2.0f, { 0, 0, 1280, 1024 }, {}, false }, // 574 x 1090
        { 2.0f, { 0, 0, 1920, 1200 }, {}, true },
        { 2.0f, { 0, 0, 1920, 1080 }, {}, false },
        { 1.5f, { 0, 0, 1280, 1024 }, {}, true }, // 431 x 832
        { 2.0f, { 0, 0, 574, 1090 }, {}, true },  // exactly
        { 2.0f, { 0, 0, 574, 1089 }, {}, false },
        { 2.0f, { 0, 0, 573, 1090 }, {}, false },
        { 2.0f, { 0, 30, 1920, 1090 }, {}, true },              // a panel above: only the size counts
        { 2.0f, { 0, 0, 1920, 1100 }, { 20, 4, 4, 4 }, false }, // a native frame adds its 24 lines
        { 1.0f, { 0, 0, 288, 574 }, {}, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.zoom) + " in " + c.usable.toString());
        EXPECT_EQ (EditorZoom::windowFits (window, c.frame, editor, unscaled, c.zoom, c.usable), c.fits);
    }

    // Measured at 150 %, the same window at 200 %: the editor's part is now 429 x 774.
    EXPECT_TRUE (EditorZoom::windowFits ({ 0, 0, 431, 832 }, {}, { 1, 57, 429, 774 }, unscaled, 2.0f, { 0, 0, 574, 1090 }));
    EXPECT_FALSE (EditorZoom::windowFits ({ 0, 0, 431, 832 }, {}, { 1, 57, 429, 774 }, unscaled, 2.0f, { 0, 0, 574, 1089 }));
}

// The application's window scales as a whole: at 100 % 288 x 574 (title bar, mute bar, editor and
// border), measured at whatever zoom it shows now, the screen's usable area measured at the same.
TEST (EditorZoomFit, WholeWindowFitsTheUsableAreaAtAZoom)
{
    const juce::Rectangle<int> window { 539, 97, 288, 574 };
    struct Case
    {
        float zoom, scaleNow;
        juce::Rectangle<int> usable; // at scaleNow
        bool fits;
    };
    const Case cases[] = {
        { 1.25f, 1.0f, { 0, 0, 1366, 768 }, true }, // 360 x 718
        { 1.5f, 1.0f, { 0, 0, 1366, 768 }, false }, // 432 x 861
        { 1.25f, 2.0f, { 0, 0, 683, 384 }, true },  // the same screen, seen at 200 %
        { 2.0f, 2.0f, { 0, 0, 683, 384 }, false },  // 576 x 1148
        { 2.0f, 1.0f, { 0, 0, 1920, 1200 }, true }, // 576 x 1148
        { 2.0f, 1.5f, { 0, 0, 1280, 764 }, false }, // 1920 x 1146 seen at 150 %
        { 1.0f, 1.25f, { 0, 0, 231, 460 }, true },  // 288 x 574 on a 288 x 574 screen seen at 125 %
        { 1.0f, 1.25f, { 0, 0, 229, 458 }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.zoom) + " from " + juce::String (c.scaleNow) + " in " + c.usable.toString());
        EXPECT_EQ (EditorZoom::wholeWindowFits (window, {}, c.scaleNow, c.zoom, c.usable), c.fits);
    }
}

// At 200 % the window's pixels come from the pictures at their full size: the background pixel
// for pixel, the drive dial (unturned at drive 0) as its picture drawn into its 320 x 320 area.
// The 100 % editor blown up to the same size misses both by far more.
TEST_F (EditorZoomTest, At200PercentTheArtworkIsDrawnFromItsFullSizePictures)
{
    setParameter (processor, "PRE-GAIN", 0.0f);
    const auto background = juce::ImageCache::getFromMemory (BinaryData::background_png, BinaryData::background_pngSize);
    const auto dial = juce::ImageCache::getFromMemory (BinaryData::delvo_knob_png, BinaryData::delvo_knob_pngSize);
    ASSERT_EQ (background.getWidth(), 572);

    juce::Image shots[2];
    for (int i = 0; i < 2; ++i)
    {
        auto editor = openAt (i == 0 ? 2.0f : 1.0f);
        ZoomedEditor window (*editor);
        shots[i] = i == 0 ? window.snapshot() : upscaled (window.snapshot(), 2);
        closeEditor (editor);
    }
    ASSERT_EQ (shots[0].getBounds(), background.getBounds());
    ASSERT_EQ (shots[1].getBounds(), background.getBounds());

    // Background: the panel between the controls (the band right of the dial and left of the
    // small knobs' columns, and the name plate under the dial).
    auto panel = [] (int x, int y)
    { return (x >= 200 && x < 370 && y >= 130 && y < 270) || (x >= 180 && x < 392 && y >= 660 && y < 700); };
    const auto sharp = compare (shots[0], {}, background, panel);
    const auto blown = compare (shots[1], {}, background, panel);
    EXPECT_LE (sharp.largest, 2);
    EXPECT_LT (sharp.mean, 0.5);
    EXPECT_GT (blown.mean, 4.0 * sharp.mean + 1.0);

    juce::Image dialAt200 (juce::Image::ARGB, 320, 320, true);
    {
        juce::Graphics g (dialAt200);
        g.drawImage (dial, dialAt200.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }
    auto opaque = [&dialAt200] (int x, int y)
    { return dialAt200.getPixelAt (x, y).getAlpha() == 255; };
    const juce::Point<int> dialOrigin { 126, 306 };
    const auto sharpDial = compare (shots[0], dialOrigin, dialAt200, opaque);
    const auto blownDial = compare (shots[1], dialOrigin, dialAt200, opaque);
    EXPECT_LT (sharpDial.mean, 1.0);
    EXPECT_GT (blownDial.mean, 4.0 * sharpDial.mean + 1.0);
    std::printf ("200 %%: background mean %.2f largest %d, dial mean %.2f; 100 %% blown up: %.2f, %.2f\n",
                 sharp.mean, sharp.largest, sharpDial.mean, blown.mean, blownDial.mean);
}
