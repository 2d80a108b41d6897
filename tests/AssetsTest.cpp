#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <BinaryData.h>

#include "harness/Host.h"

namespace
{
struct Asset
{
    const char* name;
    const char* data;
    int size;
    int width, height;
    juce::Image::PixelFormat format;
};

TEST (Assets, EveryPictureDecodesToItsSizeAndFormat)
{
    const std::vector<Asset> assets {
        { "background", BinaryData::background_png, BinaryData::background_pngSize, 572, 1032, juce::Image::RGB },
        { "delvo_knob", BinaryData::delvo_knob_png, BinaryData::delvo_knob_pngSize, 321, 322, juce::Image::ARGB },
        { "knob", BinaryData::knob_png, BinaryData::knob_pngSize, 153, 153, juce::Image::ARGB },
        { "link_on", BinaryData::link_on_png, BinaryData::link_on_pngSize, 151, 152, juce::Image::ARGB },
        { "link_off", BinaryData::link_off_png, BinaryData::link_off_pngSize, 151, 152, juce::Image::ARGB },
        { "icon1024", BinaryData::icon1024_png, BinaryData::icon1024_pngSize, 1024, 1024, juce::Image::ARGB },
    };

    for (const auto& asset : assets)
    {
        SCOPED_TRACE (asset.name);

        for (const auto& image : { juce::ImageFileFormat::loadFrom (asset.data, (size_t) asset.size),
                                   juce::ImageCache::getFromMemory (asset.data, asset.size) })
        {
            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (image.getWidth(), asset.width);
            EXPECT_EQ (image.getHeight(), asset.height);
            EXPECT_EQ (image.getFormat(), asset.format);

            // Pictures laid over the panel, turned or not, must not show their square frame.
            if (asset.format == juce::Image::ARGB)
            {
                for (auto corner : { juce::Point<int> (0, 0), { asset.width - 1, 0 }, { 0, asset.height - 1 }, { asset.width - 1, asset.height - 1 } })
                    EXPECT_EQ (image.getPixelAt (corner.x, corner.y).getAlpha(), 0) << corner.toString();
            }
        }
    }
}

// The editor as a host opens it, with the drive at the given value, rendered at twice its size
// (the panel's own resolution).
juce::Image renderEditor (float drive)
{
    OrvanelDemoAudioProcessor processor;
    delvox::harness::setParameter (processor, ParameterIds::preGain, drive);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 2.0f);
    processor.editorBeingDeleted (editor.get());
    return image;
}

// In the 2x render the dial picture fills (126, 306, 320, 320), centred on (286, 466), and its
// numerals stand about 115 px from the centre.
constexpr float dialCentreX = 286.0f, dialCentreY = 466.0f, dialSize = 320.0f, numeralRadius = 115.0f;

float bilinearBrightness (const juce::Image& image, float x, float y)
{
    const auto x0 = (int) std::floor (x), y0 = (int) std::floor (y);
    const auto fx = x - (float) x0, fy = y - (float) y0;
    const auto at = [&] (int px, int py)
    { return image.getPixelAt (px, py).getPerceivedBrightness(); };
    return (1 - fy) * ((1 - fx) * at (x0, y0) + fx * at (x0 + 1, y0))
         + fy * ((1 - fx) * at (x0, y0 + 1) + fx * at (x0 + 1, y0 + 1));
}

// Mean difference between the window at 12 o'clock of the rendered dial and the unrotated
// picture turned clockwise by `degrees`, worked out here pixel by pixel.
float windowDifference (const juce::Image& rendered, const juce::Image& picture, float degrees)
{
    const auto a = juce::degreesToRadians (degrees);
    const auto sx = (float) picture.getWidth() / dialSize, sy = (float) picture.getHeight() / dialSize;
    const auto top = juce::roundToInt (dialCentreY - numeralRadius) - 18;
    const auto left = juce::roundToInt (dialCentreX) - 18;

    float sum = 0.0f;
    int count = 0;

    for (int y = top; y < top + 36; ++y)
    {
        for (int x = left; x < left + 36; ++x)
        {
            const auto dx = (float) x + 0.5f - dialCentreX, dy = (float) y + 0.5f - dialCentreY;
            const auto ux = dx * std::cos (a) + dy * std::sin (a);
            const auto uy = -dx * std::sin (a) + dy * std::cos (a);
            const auto reference = bilinearBrightness (picture, (float) picture.getWidth() * 0.5f + ux * sx - 0.5f,
                                                       (float) picture.getHeight() * 0.5f + uy * sy - 0.5f);
            sum += std::abs (rendered.getPixelAt (x, y).getPerceivedBrightness() - reference);
            ++count;
        }
    }

    return sum / (float) count;
}

TEST (KnobLayout, NumeralUnderTheIndexMarkIsTheDrive)
{
    const auto picture = juce::ImageFileFormat::loadFrom (BinaryData::delvo_knob_png,
                                                          (size_t) BinaryData::delvo_knob_pngSize);
    ASSERT_TRUE (picture.isValid());

    for (auto drive : { 0, 6, 11 })
    {
        SCOPED_TRACE ("drive " + std::to_string (drive));

        const auto rendered = renderEditor ((float) drive);

        // Numeral k stands 30 k degrees counter-clockwise from 12 o'clock in the picture, so it
        // reaches the top after a clockwise turn of 30 k degrees.
        std::vector<float> differences;
        for (int numeral = 0; numeral < 12; ++numeral)
            differences.push_back (windowDifference (rendered, picture, 30.0f * (float) numeral));

        const auto best = std::min_element (differences.begin(), differences.end());
        EXPECT_EQ (best - differences.begin(), drive);

        auto others = differences;
        others.erase (others.begin() + (best - differences.begin()));
        EXPECT_LT (*best * 2.0f, *std::min_element (others.begin(), others.end())) << "numerals look alike";
    }
}

TEST (KnobLayout, RendersTheFaceIntoAPng)
{
    const auto rendered = renderEditor (5.5f);
    ASSERT_EQ (rendered.getBounds(), juce::Rectangle<int> (572, 1032));

    // The panel covers the whole editor: nothing behind it shows through.
    for (int y = 0; y < rendered.getHeight(); y += 3)
        for (int x = 0; x < rendered.getWidth(); x += 3)
            ASSERT_EQ (rendered.getPixelAt (x, y).getAlpha(), 255) << x << ", " << y;

    // The index mark is printed light on the dark panel, centred just above the dial.
    EXPECT_GT (rendered.getPixelAt (286, 282).getPerceivedBrightness(), 0.7f);
    EXPECT_LT (rendered.getPixelAt (250, 280).getPerceivedBrightness(), 0.3f);
    EXPECT_LT (rendered.getPixelAt (322, 280).getPerceivedBrightness(), 0.3f);

    const juce::TemporaryFile written { ".png" };
    const auto& file = written.getFile();
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (rendered, out));
    }
    EXPECT_EQ (juce::ImageFileFormat::loadFrom (file).getBounds(), rendered.getBounds());
}
} // namespace
