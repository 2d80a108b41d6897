#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/KnobLookAndFeel.h"

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// Records what a look-and-feel asks of the graphics context; everything else is a no-op with an
// unlimited clip so that the drawing code runs its normal path.
class RecordingContext : public juce::LowLevelGraphicsContext
{
public:
    enum class Kind
    {
        addTransform,
        drawImage,
        saveState,
        restoreState
    };

    struct Call
    {
        Kind kind;
        juce::AffineTransform transform;
        juce::Rectangle<int> imageBounds;
    };

    std::vector<Call> calls;

    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int>) override {}
    void addTransform (const juce::AffineTransform& t) override { calls.push_back ({ Kind::addTransform, t, {} }); }
    float getPhysicalPixelScaleFactor() override { return 1.0f; }
    bool clipToRectangle (const juce::Rectangle<int>&) override { return true; }
    bool clipToRectangleList (const juce::RectangleList<int>&) override { return true; }
    void excludeClipRectangle (const juce::Rectangle<int>&) override {}
    void clipToPath (const juce::Path&, const juce::AffineTransform&) override {}
    void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override {}
    bool clipRegionIntersects (const juce::Rectangle<int>&) override { return true; }
    juce::Rectangle<int> getClipBounds() const override { return { -10000, -10000, 20000, 20000 }; }
    bool isClipEmpty() const override { return false; }
    void saveState() override { calls.push_back ({ Kind::saveState, {}, {} }); }
    void restoreState() override { calls.push_back ({ Kind::restoreState, {}, {} }); }
    void beginTransparencyLayer (float) override {}
    void endTransparencyLayer() override {}
    void setFill (const juce::FillType&) override {}
    void setOpacity (float) override {}
    void setInterpolationQuality (juce::Graphics::ResamplingQuality) override {}
    void fillRect (const juce::Rectangle<int>&, bool) override {}
    void fillRect (const juce::Rectangle<float>&) override {}
    void fillRectList (const juce::RectangleList<float>&) override {}
    void fillPath (const juce::Path&, const juce::AffineTransform&) override {}
    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
    {
        calls.push_back ({ Kind::drawImage, t, image.getBounds() });
    }
    void drawLine (const juce::Line<float>&) override {}
    void setFont (const juce::Font& f) override { font = f; }
    const juce::Font& getFont() override { return font; }
    void drawGlyph (int, const juce::AffineTransform&) override {}

private:
    juce::Font font;
};

enum class Knob
{
    pointer,
    dial
};

std::unique_ptr<juce::LookAndFeel_V4> makeLookAndFeel (Knob knob)
{
    if (knob == Knob::dial)
        return std::make_unique<MyLookAndFeelClass_ImageSlider2>();

    return std::make_unique<MyLookAndFeelClass_ImageSlider>();
}

juce::Rectangle<int> pictureBounds (Knob knob)
{
    return knob == Knob::dial ? juce::Rectangle<int> (321, 322) : juce::Rectangle<int> (153, 153);
}

void drawKnob (juce::LookAndFeel_V4& lookAndFeel, juce::Graphics& g, juce::Rectangle<int> area, float proportion,
               float startAngle, float endAngle)
{
    juce::Slider slider;
    lookAndFeel.drawRotarySlider (g, area.getX(), area.getY(), area.getWidth(), area.getHeight(), proportion,
                                  startAngle, endAngle, slider);
}

// Difference of two angles folded into (-180, 180] degrees.
float angleDifferenceDegrees (float a, float b)
{
    auto d = std::fmod (a - b, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    if (d <= -180.0f)
        d += 360.0f;
    return d;
}

struct GeometryCase
{
    const char* name;
    Knob knob;
    juce::Rectangle<int> area;
    float proportion, startAngle, endAngle;
    juce::Rectangle<float> expectedTarget;
    juce::Point<float> expectedPivot;
    float expectedDegrees;
};

TEST (KnobLookAndFeel, TurnsThePictureAboutTheCentreOfTheInsetArea)
{
    const auto dialEnd = 11.0f * pi / 6.0f;
    const auto defaultStart = 1.2f * pi, defaultEnd = 2.8f * pi;

    const std::vector<GeometryCase> cases {
        { "dial at 0", Knob::dial, { 0, 0, 180, 180 }, 0.0f, 0.0f, dialEnd, { 10, 10, 160, 160 }, { 90, 90 }, 0.0f },
        { "dial at 6/11", Knob::dial, { 0, 0, 180, 180 }, 6.0f / 11.0f, 0.0f, dialEnd, { 10, 10, 160, 160 }, { 90, 90 }, 180.0f },
        { "dial at 1", Knob::dial, { 0, 0, 180, 180 }, 1.0f, 0.0f, dialEnd, { 10, 10, 160, 160 }, { 90, 90 }, 330.0f },
        { "pointer at 0", Knob::pointer, { 0, 0, 100, 100 }, 0.0f, defaultStart, defaultEnd, { 10, 10, 80, 80 }, { 50, 50 }, 216.0f },
        { "pointer at 0.5", Knob::pointer, { 0, 0, 100, 100 }, 0.5f, defaultStart, defaultEnd, { 10, 10, 80, 80 }, { 50, 50 }, 360.0f },
        { "pointer at 1", Knob::pointer, { 0, 0, 100, 100 }, 1.0f, defaultStart, defaultEnd, { 10, 10, 80, 80 }, { 50, 50 }, 504.0f },
        { "wide area is stretched", Knob::pointer, { 0, 0, 120, 100 }, 0.25f, defaultStart, defaultEnd, { 10, 10, 100, 80 }, { 60, 50 }, 288.0f },
        { "20 px wide", Knob::pointer, { 0, 0, 20, 100 }, 0.5f, defaultStart, defaultEnd, { 10, 10, 0, 80 }, { 10, 50 }, 360.0f },
        { "narrower than the inset", Knob::dial, { 0, 0, 12, 16 }, 1.0f, 0.0f, dialEnd, { 10, 10, 0, 0 }, { 10, 10 }, 330.0f },
        { "area away from the origin", Knob::pointer, { 30, 40, 100, 100 }, 0.75f, defaultStart, defaultEnd, { 40, 50, 80, 80 }, { 80, 90 }, 432.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        RecordingContext context;
        juce::Graphics g (context);
        auto lookAndFeel = makeLookAndFeel (c.knob);
        drawKnob (*lookAndFeel, g, c.area, c.proportion, c.startAngle, c.endAngle);

        // Exactly a rotation, then the picture; the context's state is not saved around them.
        ASSERT_EQ (context.calls.size(), 2u);
        ASSERT_EQ (context.calls[0].kind, RecordingContext::Kind::addTransform);
        ASSERT_EQ (context.calls[1].kind, RecordingContext::Kind::drawImage);

        const auto& rotation = context.calls[0].transform;
        const auto degrees = juce::radiansToDegrees (std::atan2 (rotation.mat10, rotation.mat00));
        EXPECT_NEAR (angleDifferenceDegrees (degrees, c.expectedDegrees), 0.0f, 0.01f);
        EXPECT_NEAR (std::hypot (rotation.mat00, rotation.mat10), 1.0f, 1.0e-5f) << "must not scale";

        // Unless the angle is a whole turn, the pivot is the only point that stays put.
        const auto expected = juce::AffineTransform::rotation (juce::degreesToRadians (c.expectedDegrees),
                                                               c.expectedPivot.x, c.expectedPivot.y);
        EXPECT_NEAR (rotation.mat02, expected.mat02, 1.0e-3f);
        EXPECT_NEAR (rotation.mat12, expected.mat12, 1.0e-3f);
        EXPECT_LT (c.expectedPivot.transformedBy (rotation).getDistanceFrom (c.expectedPivot), 1.0e-3f);

        // The whole picture is stretched onto the target, without rotation of its own.
        const auto& draw = context.calls[1];
        EXPECT_EQ (draw.imageBounds, pictureBounds (c.knob));
        EXPECT_FLOAT_EQ (draw.transform.mat01, 0.0f);
        EXPECT_FLOAT_EQ (draw.transform.mat10, 0.0f);
        const auto drawn = draw.imageBounds.toFloat().transformedBy (draw.transform);
        EXPECT_NEAR (drawn.getX(), c.expectedTarget.getX(), 1.0e-3f);
        EXPECT_NEAR (drawn.getY(), c.expectedTarget.getY(), 1.0e-3f);
        EXPECT_NEAR (drawn.getWidth(), c.expectedTarget.getWidth(), 1.0e-3f);
        EXPECT_NEAR (drawn.getHeight(), c.expectedTarget.getHeight(), 1.0e-3f);
    }
}

TEST (KnobLookAndFeel, HidesTheTextBoxOutline)
{
    for (auto knob : { Knob::pointer, Knob::dial })
    {
        auto lookAndFeel = makeLookAndFeel (knob);
        EXPECT_EQ (lookAndFeel->findColour (juce::Slider::textBoxOutlineColourId), juce::Colours::transparentWhite);
    }
}

struct InlayCase
{
    float proportion;
    float degrees;
};

// Renders the pointer knob for real and looks for the dark inlay along the pointer: a dark line
// between two ivory flanks, which neither the black base nor the background shows.
TEST (KnobLookAndFeel, PointerInlayLandsWhereTheAngleSays)
{
    const std::vector<InlayCase> cases { { 0.5f, 0.0f }, { 0.0f, 216.0f }, { 1.0f, 144.0f }, { 0.25f, 288.0f } };
    MyLookAndFeelClass_ImageSlider lookAndFeel;

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("proportion " + std::to_string (c.proportion));

        juce::Image image (juce::Image::ARGB, 100, 100, true);
        {
            juce::Graphics g (image);
            drawKnob (lookAndFeel, g, image.getBounds(), c.proportion, 1.2f * pi, 2.8f * pi);
        }

        const auto brightnessAt = [&] (float along, float across, float degrees)
        {
            const auto a = juce::degreesToRadians (degrees);
            const auto x = 50.0f + along * std::sin (a) + across * std::cos (a);
            const auto y = 50.0f - along * std::cos (a) + across * std::sin (a);
            return image.getPixelAt (juce::roundToInt (x - 0.5f), juce::roundToInt (y - 0.5f)).getPerceivedBrightness();
        };

        for (auto along : { 16.0f, 20.0f, 24.0f })
        {
            EXPECT_LT (brightnessAt (along, 0.0f, c.degrees), 0.3f) << "inlay at radius " << along;
            EXPECT_GT (brightnessAt (along, -3.5f, c.degrees), 0.6f) << "left flank at radius " << along;
            EXPECT_GT (brightnessAt (along, 3.5f, c.degrees), 0.6f) << "right flank at radius " << along;
        }

        // A quarter turn away there is no pointer: the flanks are dark base or empty.
        EXPECT_LT (brightnessAt (20.0f, -3.5f, c.degrees + 90.0f), 0.3f);
        EXPECT_LT (brightnessAt (20.0f, 3.5f, c.degrees + 90.0f), 0.3f);
    }
}
} // namespace
