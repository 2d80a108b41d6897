/*
 * Reads a whole file into one vector per channel and writes such vectors back, through an
 * interleaved buffer because libsndfile transfers whole frames. frames keeps the unpadded length,
 * so the padding added on reading stays out of a file written from offset 0. A file that cannot be
 * opened, or takes fewer frames than given, throws std::runtime_error.
 */
#pragma once

// WAV files as the suite's plug-in hosts read and write them (libsndfile): planar 32-bit float.
#include <sndfile.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace delvox::test
{
// Planar audio, each channel padded with zeros to a whole number of blocks.
struct PlanarAudio
{
    double sampleRate = 0.0;
    size_t frames = 0;
    std::vector<std::vector<float>> channels;
};

inline PlanarAudio readPlanarWav (const std::string& path, size_t blockSize)
{
    SF_INFO info {};
    auto* file = sf_open (path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        throw std::runtime_error ("cannot read " + path + ": " + sf_strerror (nullptr));
    std::vector<float> interleaved ((size_t) (info.frames * info.channels));
    // The count actually read, not the header's, becomes the length.
    const auto frames = (size_t) sf_readf_float (file, interleaved.data(), info.frames);
    sf_close (file);

    PlanarAudio audio;
    audio.sampleRate = info.samplerate;
    audio.frames = frames;
    // Rounds up to whole blocks, at least one: with blocks of 512, 1000 frames give 1024 and 0
    // give 512. blockSize must not be 0.
    const auto padded = std::max<size_t> (1, (frames + blockSize - 1) / blockSize) * blockSize;
    audio.channels.assign ((size_t) info.channels, std::vector<float> (padded, 0.0f));
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < audio.channels.size(); ++c)
            audio.channels[c][i] = interleaved[i * audio.channels.size() + c];
    return audio;
}

// audio.frames frames of each channel from offset on, as 32-bit float.
inline void writePlanarWav (const std::string& path, const PlanarAudio& audio, size_t offset)
{
    SF_INFO info {};
    info.samplerate = (int) audio.sampleRate;
    info.channels = (int) audio.channels.size();
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    auto* file = sf_open (path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        throw std::runtime_error ("cannot write " + path + ": " + sf_strerror (nullptr));
    std::vector<float> interleaved (audio.frames * audio.channels.size());
    // The caller keeps offset + audio.frames within each channel's length.
    for (size_t i = 0; i < audio.frames; ++i)
        for (size_t c = 0; c < audio.channels.size(); ++c)
            interleaved[i * audio.channels.size() + c] = audio.channels[c][i + offset];
    const auto written = sf_writef_float (file, interleaved.data(), (sf_count_t) audio.frames);
    // Closed before the count is checked, so a short write releases the file too.
    sf_close (file);
    if (written != (sf_count_t) audio.frames)
        throw std::runtime_error ("cannot write " + path);
}
} // namespace delvox::test
