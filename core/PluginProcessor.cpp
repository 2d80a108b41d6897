#include "core/PluginProcessor.h"

#include "editor/PluginEditor.h"

OrvanelDemoAudioProcessor::OrvanelDemoAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    for (int i = 0; i < ParameterIds::count; ++i)
        rawValues[(size_t) i] = apvts.getRawParameterValue (ParameterIds::all[i]);

    apvts.state.addListener (this);
}

OrvanelDemoAudioProcessor::~OrvanelDemoAudioProcessor() = default;

namespace
{
// A host may set any normalised value between 0 and 1. The switch reports back the value it acts
// on, 0 or 1, so what a host reads, what the state saves and what the processor uses agree.
class LinkParameter : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

private:
    float getValue() const override { return get() ? 1.0f : 0.0f; }
};

static_assert (OrvanelDemoAudioProcessor::isLinkOn (0.5f) && ! OrvanelDemoAudioProcessor::isLinkOn (0.4999f),
               "the switch's own threshold");
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout OrvanelDemoAudioProcessor::createParameterLayout()
{
    using Range = juce::NormalisableRange<float>;
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;

    auto addFloat = [&parameters] (const char* id, const char* name, Range range, float defaultValue)
    {
        parameters.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 },
                                                                           name, range, defaultValue));
    };

    addFloat (ParameterIds::preGain, "Delvo", Range (0.0f, 11.0f, 0.1f, 1.0f), 0.0f);
    addFloat (ParameterIds::postGain, "Output", Range (-20.0f, 0.0f, 0.1f, 1.0f), 0.0f);
    addFloat (ParameterIds::hiCut, "HI-CUT", Range (20.0f, 20000.0f, 1.0f, 0.232f), 20000.0f);
    addFloat (ParameterIds::lowCut, "LOW-CUT", Range (20.0f, 20000.0f, 1.0f, 0.232f), 20.0f);
    addFloat (ParameterIds::mix, "Mix", Range (0.0f, 100.0f, 1.0f, 1.0f), 100.0f);
    parameters.push_back (std::make_unique<LinkParameter> (juce::ParameterID { ParameterIds::link, 1 }, "LINK", true));

    return { parameters.begin(), parameters.end() };
}

const juce::String OrvanelDemoAudioProcessor::getName() const { return "Delvox"; }

double OrvanelDemoAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool OrvanelDemoAudioProcessor::acceptsMidi() const { return false; }
bool OrvanelDemoAudioProcessor::producesMidi() const { return false; }
bool OrvanelDemoAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* OrvanelDemoAudioProcessor::createEditor()
{
    return new OrvanelDemoAudioProcessorEditor (*this);
}

bool OrvanelDemoAudioProcessor::hasEditor() const { return true; }

int OrvanelDemoAudioProcessor::getNumPrograms() { return 1; }
int OrvanelDemoAudioProcessor::getCurrentProgram() { return 0; }
void OrvanelDemoAudioProcessor::setCurrentProgram (int) {}
const juce::String OrvanelDemoAudioProcessor::getProgramName (int) { return {}; }
void OrvanelDemoAudioProcessor::changeProgramName (int, const juce::String&) {}

bool OrvanelDemoAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

void OrvanelDemoAudioProcessor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    needsUpdate = true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvanelDemoAudioProcessor();
}
