#pragma once

#include "tools/render/CommandLine.h"

#include <vector>

namespace delvox::render
{
struct BatchItem
{
    juce::File input, output;
};

// Where -o DIR puts each INPUT: DIR/<its base name>.<--format, or its own extension>. Throws
// Error (usageError) when an output would replace an input, when two inputs map to one output or
// when an output's container cannot be written, so that nothing is written then.
std::vector<BatchItem> planBatch (const Options& options);

// Renders every INPUT into DIR, options.jobs files at once, each by a processor of its own set up
// as a run on that file alone sets it up, so each output is that run's output byte for byte. A
// file that fails is reported on stderr and the others go on. Returns the exit status: 1 when any
// failed. Throws Error for what stops the whole batch before anything is written.
int renderBatch (const Options& options);
} // namespace delvox::render
