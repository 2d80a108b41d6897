// Compares two audio files sample for sample: prints the largest difference and the first frame
// where they differ; exit 0 only when they are identical in length, channels and every sample
// (from frame N on, with --skip N).
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <memory>

int main (int argc, char** argv)
{
    int skip = 0;
    // The option counts only in first place with all five arguments given. Moving argv on by two
    // leaves A and B at argv[1] and argv[2], where the plain form has them too. A FRAMES with no
    // leading number reads as 0, so nothing is skipped.
    if (argc == 5 && juce::String (argv[1]) == "--skip")
    {
        skip = juce::String (argv[2]).getIntValue();
        argv += 2;
        argc -= 2;
    }

    if (argc != 3)
    {
        std::fprintf (stderr, "usage: delvox-wavdiff [--skip FRAMES] A B\n");
        return 2;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    juce::AudioBuffer<float> buffers[2];
    for (int i = 0; i < 2; ++i)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i + 1])));
        if (reader == nullptr)
        {
            std::fprintf (stderr, "cannot read %s\n", argv[i + 1]);
            return 2;
        }
        buffers[i].setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffers[i], 0, (int) reader->lengthInSamples, 0, true, true);
    }

    // This must come before the sample loop, which takes its bounds from the first buffer and
    // indexes both with them.
    if (buffers[0].getNumChannels() != buffers[1].getNumChannels() || buffers[0].getNumSamples() != buffers[1].getNumSamples())
    {
        std::printf ("shape differs: %d x %d against %d x %d\n", buffers[0].getNumChannels(), buffers[0].getNumSamples(),
                     buffers[1].getNumChannels(), buffers[1].getNumSamples());
        return 1;
    }

    double largest = 0.0;
    long firstDifference = -1;
    for (int channel = 0; channel < buffers[0].getNumChannels(); ++channel)
        for (int i = skip; i < buffers[0].getNumSamples(); ++i)
        {
            const double difference = std::abs ((double) buffers[0].getSample (channel, i) - (double) buffers[1].getSample (channel, i));
            // -1 means no difference yet. Channels are scanned one after another, so a later one
            // can differ earlier: if channel 0 first differs at frame 900 and channel 1 at frame
            // 40, the second test brings 900 down to 40.
            if (difference > 0.0 && (firstDifference < 0 || i < firstDifference))
                firstDifference = i;
            largest = std::max (largest, difference);
        }

    std::printf ("frames %d, channels %d, largest difference %g, first differing frame %ld\n",
                 buffers[0].getNumSamples(), buffers[0].getNumChannels(), largest, firstDifference);
    // Exit code 1 means the files were read and differ; 2, above, means bad usage or an unreadable
    // file.
    return firstDifference < 0 ? 0 : 1;
}
