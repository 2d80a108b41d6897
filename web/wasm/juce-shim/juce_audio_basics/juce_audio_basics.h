#pragma once
#include <juce_dsp/juce_dsp.h>
