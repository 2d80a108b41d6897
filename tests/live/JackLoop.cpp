// Plays a stereo WAV file into a JACK client's inputs and records that client's outputs.
//   delvox-jack-loop CLIENT INPUT.wav OUTPUT.wav [PRE_ROLL_SECONDS] [TAIL_SECONDS]
// Two JACK clients run in the graph around CLIENT: "delvox-test-play" feeds CLIENT:in_1/in_2, and
// "delvox-test-rec" records CLIENT:out_1/out_2 and, as a third channel, what the player sent.
// JACK runs the player, CLIENT and the recorder in that order within each period, so the third
// channel marks in the recording the frame where each input frame entered CLIENT.
// The server is the one JACK_DEFAULT_SERVER names. Exit status 0 on success.
#include <jack/jack.h>
#include <sndfile.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int channels = 2;

// Shared by main and the two process callbacks. Main sizes the buffers and sets the frame counts
// before activating the clients, so the callbacks neither allocate nor see a vector move, and it
// reads the output only after closing both clients.
struct Loop
{
    jack_client_t* player = nullptr;
    jack_client_t* recorder = nullptr;
    jack_port_t* playPorts[channels] {};
    jack_port_t* recordPorts[channels + 1] {};

    std::vector<float> input;  // interleaved stereo
    std::vector<float> output; // interleaved, channels + 1
    size_t inputFrames = 0, outputFrames = 0, preRollFrames = 0;

    std::atomic<bool> running { false };
    size_t playFrame = 0;                  // player's thread only
    std::atomic<size_t> recordFrame { 0 }; // recorder's thread, read by main
};

// The player's process callback, run once per period. It writes every frame of the buffers, with
// silence before the start, in the pre-roll and after the input, because JACK does not promise
// cleared output buffers. Returning 0 keeps the client in the graph.
int play (jack_nframes_t frames, void* arg)
{
    auto& loop = *static_cast<Loop*> (arg);
    float* out[channels];
    for (int c = 0; c < channels; ++c)
        out[c] = static_cast<float*> (jack_port_get_buffer (loop.playPorts[c], frames));

    for (jack_nframes_t i = 0; i < frames; ++i)
    {
        size_t frame = loop.running.load() ? loop.playFrame++ : 0;
        // The test against the pre-roll comes first so that the unsigned subtraction can't wrap.
        // With a pre-roll of 24000, frame 24000 plays input frame 0.
        const bool inSignal = loop.running.load() && frame >= loop.preRollFrames && frame - loop.preRollFrames < loop.inputFrames;
        for (int c = 0; c < channels; ++c)
            out[c][i] = inSignal ? loop.input[(frame - loop.preRollFrames) * channels + (size_t) c] : 0.0f;
    }
    return 0;
}

// The recorder's process callback. It appends each period to the output once running is set;
// before that it leaves the frame counter at 0.
int record (jack_nframes_t frames, void* arg)
{
    auto& loop = *static_cast<Loop*> (arg);
    if (! loop.running.load())
        return 0;

    const float* in[channels + 1];
    for (int c = 0; c < channels + 1; ++c)
        in[c] = static_cast<const float*> (jack_port_get_buffer (loop.recordPorts[c], frames));

    auto frame = loop.recordFrame.load();
    // The last period is cut to fit: with 96000 frames and periods of 1024, 93 periods fill 95232
    // and the next one adds only 768.
    for (jack_nframes_t i = 0; i < frames && frame < loop.outputFrames; ++i, ++frame)
        for (int c = 0; c < channels + 1; ++c)
            loop.output[frame * (channels + 1) + (size_t) c] = in[c][i];
    // Stored after the samples, so when main sees the full count the samples are in place too.
    loop.recordFrame.store (frame);
    return 0;
}

bool connect (jack_client_t* client, const std::string& from, const std::string& to)
{
    const int error = jack_connect (client, from.c_str(), to.c_str());
    // EEXIST means the ports are already connected, which is the state wanted.
    if (error != 0 && error != EEXIST)
    {
        std::fprintf (stderr, "cannot connect %s to %s (%d)\n", from.c_str(), to.c_str(), error);
        return false;
    }
    return true;
}

int fail (const char* message)
{
    std::fprintf (stderr, "%s\n", message);
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 4 || argc > 6)
    {
        std::fprintf (stderr, "usage: delvox-jack-loop CLIENT INPUT.wav OUTPUT.wav [PRE_ROLL_SECONDS] [TAIL_SECONDS]\n");
        return 2;
    }
    const std::string target = argv[1];
    const double preRollSeconds = argc > 4 ? std::atof (argv[4]) : 0.5;
    const double tailSeconds = argc > 5 ? std::atof (argv[5]) : 0.5;

    Loop loop;

    SF_INFO info {};
    SNDFILE* file = sf_open (argv[2], SFM_READ, &info);
    // The null test must come first, since info describes the file only once it has opened.
    if (file == nullptr || info.channels != channels)
        return fail ("the input must be a readable stereo file");
    loop.input.resize ((size_t) info.frames * channels);
    // Counts the frames actually read, which may be fewer than the header gives.
    loop.inputFrames = (size_t) sf_readf_float (file, loop.input.data(), info.frames);
    sf_close (file);

    jack_status_t status {};
    // With JackNoStartServer the open fails when no server is running, instead of launching one.
    loop.player = jack_client_open ("delvox-test-play", JackNoStartServer, &status);
    loop.recorder = jack_client_open ("delvox-test-rec", JackNoStartServer, &status);
    if (loop.player == nullptr || loop.recorder == nullptr)
        return fail ("no JACK server");

    const auto rate = jack_get_sample_rate (loop.player);
    // Frames are passed on one for one without resampling, so a different rate would change speed
    // and pitch.
    if ((int) rate != info.samplerate)
        return fail ("the input's sample rate differs from the server's");
    loop.preRollFrames = (size_t) (preRollSeconds * rate);
    // For one second of input at 48000 Hz and the default half seconds: 24000 + 48000 + 24000 =
    // 96000 frames, or 288000 floats over three channels.
    loop.outputFrames = loop.preRollFrames + loop.inputFrames + (size_t) (tailSeconds * rate);
    loop.output.assign (loop.outputFrames * (channels + 1), 0.0f);

    for (int c = 0; c < channels; ++c)
    {
        loop.playPorts[c] = jack_port_register (loop.player, ("out_" + std::to_string (c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        loop.recordPorts[c] = jack_port_register (loop.recorder, ("in_" + std::to_string (c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    }
    loop.recordPorts[channels] = jack_port_register (loop.recorder, "sent", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);

    // JACK accepts a process callback only while the client is inactive, so both are set before
    // activation.
    jack_set_process_callback (loop.player, play, &loop);
    jack_set_process_callback (loop.recorder, record, &loop);
    if (jack_activate (loop.player) != 0 || jack_activate (loop.recorder) != 0)
        return fail ("cannot activate the clients");

    // Ports can be connected only once their clients are active. This link bypasses CLIENT and
    // carries the player's first channel alone.
    bool connected = connect (loop.player, "delvox-test-play:out_1", "delvox-test-rec:sent");
    for (int c = 1; c <= channels && connected; ++c)
    {
        const auto n = std::to_string (c);
        connected = connect (loop.player, "delvox-test-play:out_" + n, target + ":in_" + n)
                 && connect (loop.recorder, target + ":out_" + n, "delvox-test-rec:in_" + n);
    }

    if (connected)
    {
        // Set after the connections are made, so that the pre-roll and signal are not spent on an
        // unconnected graph.
        loop.running = true;
        // The recording's own length plus ten seconds, so 12 s for 96000 frames at 48000 Hz; a
        // stalled server then can't hold the program forever.
        const auto seconds = (double) loop.outputFrames / rate + 10.0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds ((long) (seconds * 1000));
        while (loop.recordFrame.load() < loop.outputFrames && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    // Closing ends the callbacks, so from here on only main touches the loop and its output.
    jack_client_close (loop.player);
    jack_client_close (loop.recorder);

    if (! connected)
        return 1;
    if (loop.recordFrame.load() < loop.outputFrames)
        return fail ("the recording did not complete: is the server running?");

    SF_INFO outInfo {};
    outInfo.samplerate = (int) rate;
    outInfo.channels = channels + 1;
    // Float samples are stored without rounding, which delvox-live-compare relies on when it tests
    // the sent channel for exact equality with the signal.
    outInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* out = sf_open (argv[3], SFM_WRITE, &outInfo);
    if (out == nullptr)
        return fail ("cannot write the output");
    const auto written = sf_writef_float (out, loop.output.data(), (sf_count_t) loop.outputFrames);
    sf_close (out);
    // A short write, such as on a full disk, also gives a failing exit status.
    return written == (sf_count_t) loop.outputFrames ? 0 : 1;
}
