#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "harness/Host.h"

namespace
{
struct ParameterRow
{
    const char* id;
    const char* name;
    float start, end, interval, skew, defaultValue;
};

// start/end/interval of the bool are the library's 0..1 in steps of 1.
const ParameterRow parameterTable[] = {
    { "PRE-GAIN", "Delvo", 0.0f, 11.0f, 0.1f, 1.0f, 0.0f },
    { "POST-GAIN", "Output", -20.0f, 0.0f, 0.1f, 1.0f, 0.0f },
    { "hi-cut", "HI-CUT", 20.0f, 20000.0f, 1.0f, 0.232f, 20000.0f },
    { "low-cut", "LOW-CUT", 20.0f, 20000.0f, 1.0f, 0.232f, 20.0f },
    { "mix", "Mix", 0.0f, 100.0f, 1.0f, 1.0f, 100.0f },
    { "link", "LINK", 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
};
} // namespace

TEST (Parameters, TableInHostOrder)
{
    OrvanelDemoAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 6);

    for (int index = 0; index < 6; ++index)
    {
        const auto& row = parameterTable[index];
        SCOPED_TRACE (row.id);

        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterIndex(), index);
        EXPECT_EQ (ranged->getParameterID(), row.id);
        EXPECT_EQ (ranged->getName (100), row.name);
        EXPECT_EQ (ranged->getLabel(), juce::String());
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        EXPECT_EQ (ranged->getCategory(), juce::AudioProcessorParameter::genericParameter);

        const auto& range = ranged->getNormalisableRange();
        EXPECT_EQ (range.start, row.start);
        EXPECT_EQ (range.end, row.end);
        EXPECT_EQ (range.interval, row.interval);
        EXPECT_EQ (range.skew, row.skew); // exactly the float 0.232f on the filters
        EXPECT_FALSE (range.symmetricSkew);
        EXPECT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), row.defaultValue);
        EXPECT_EQ (processor.apvts.getRawParameterValue (row.id)->load(), row.defaultValue);
    }

    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (parameters[5]), nullptr);
}

TEST (Parameters, NormalisedPositions)
{
    OrvanelDemoAudioProcessor processor;

    for (const char* id : { "hi-cut", "low-cut" })
    {
        SCOPED_TRACE (id);
        const auto& range = processor.apvts.getParameterRange (id);
        EXPECT_NEAR (range.convertFrom0to1 (0.5f), 1027.0f, 1.0f);
        EXPECT_NEAR (range.convertFrom0to1 (0.25f), 70.8f, 0.1f);
        EXPECT_NEAR (range.convertFrom0to1 (0.75f), 5802.0f, 1.0f);
        EXPECT_NEAR (range.convertTo0to1 (1000.0f), 0.497f, 0.0005f);
    }

    const struct
    {
        const char* id;
        float half;
    } linear[] = { { "PRE-GAIN", 5.5f }, { "POST-GAIN", -10.0f }, { "mix", 50.0f } };
    for (const auto& row : linear)
    {
        SCOPED_TRACE (row.id);
        EXPECT_FLOAT_EQ (processor.apvts.getParameterRange (row.id).convertFrom0to1 (0.5f), row.half);
    }
}

TEST (Parameters, ValuesSnapToTheirGridAndShowItsDecimals)
{
    OrvanelDemoAudioProcessor processor;
    const struct
    {
        const char* id;
        float asked, expected;
        const char* text;
    } rows[] = {
        { "PRE-GAIN", 3.14f, 3.1f, "3.1" },
        { "POST-GAIN", -7.26f, -7.3f, "-7.3" },
        { "mix", 42.6f, 43.0f, "43" },
        { "hi-cut", 1000.4f, 1000.0f, "1000" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto* parameter = processor.apvts.getParameter (row.id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (row.asked));
        EXPECT_NEAR (processor.apvts.getRawParameterValue (row.id)->load(), row.expected, 1e-4f);
        EXPECT_EQ (parameter->getCurrentValueAsText(), row.text);
    }
}

// A snapshot holds each parameter in a place of its own, and the harness sets every one of them.
TEST (Parameters, EachHasItsOwnPlaceInTheSnapshot)
{
    for (const auto& moved : parameterDefinitions)
    {
        SCOPED_TRACE (moved.id);

        ParameterSnapshot values;
        for (const auto& parameter : parameterDefinitions)
            values.set (parameter, parameter.defaultValue);

        const float other = moved.defaultValue == moved.maximum ? moved.minimum : moved.maximum;
        values.set (moved, other);

        OrvanelDemoAudioProcessor processor;
        delvox::harness::setParameters (processor, values);

        for (const auto& parameter : parameterDefinitions)
        {
            SCOPED_TRACE (parameter.id);
            const float expected = &parameter == &moved ? other : parameter.defaultValue;
            EXPECT_EQ (values.get (parameter), expected);
            EXPECT_EQ (delvox::harness::getParameter (processor, parameter.id), expected);
        }
    }
}
