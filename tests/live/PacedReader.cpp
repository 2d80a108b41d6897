// Drains a FIFO at a fixed byte rate into a file, as a sound card would consume a stream: the
// playback side of the ALSA "file" device in the live-audio tests, which paces the program that
// writes into it.
//   delvox-paced-reader FIFO OUTPUT FRAMES_PER_SECOND BYTES_PER_FRAME
// Opens FIFO for reading and writing, so that writers may come and go (ALSA opens the device more
// than once while a program probes it) without an end of file. Runs until SIGTERM or SIGINT and
// then closes OUTPUT, which holds every byte read, in order. After a stall the clock does not
// bank the time lost: a sound card would not play faster to catch up.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{
volatile std::sig_atomic_t stopRequested = 0;

void requestStop (int) { stopRequested = 1; }
} // namespace

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf (stderr, "usage: delvox-paced-reader FIFO OUTPUT FRAMES_PER_SECOND BYTES_PER_FRAME\n");
        return 2;
    }
    const double bytesPerSecond = std::atof (argv[3]) * std::atof (argv[4]);
    if (! (bytesPerSecond > 0.0))
    {
        std::fprintf (stderr, "delvox-paced-reader: the rate must be positive\n");
        return 2;
    }

    // No SA_RESTART: a signal ends a blocked read.
    struct sigaction action
    {};
    action.sa_handler = requestStop;
    sigemptyset (&action.sa_mask);
    sigaction (SIGTERM, &action, nullptr);
    sigaction (SIGINT, &action, nullptr);

    const int fifo = open (argv[1], O_RDWR);
    if (fifo < 0)
    {
        std::perror (argv[1]);
        return 1;
    }
    std::FILE* output = std::fopen (argv[2], "wb");
    if (output == nullptr)
    {
        std::perror (argv[2]);
        return 1;
    }

    using Clock = std::chrono::steady_clock;
    const auto tick = std::chrono::milliseconds (10);
    std::vector<char> buffer ((size_t) (bytesPerSecond / 100.0) + 1);
    auto due = Clock::now();

    // Reads wait at most a tick, so a stop request is seen however the signal falls.
    while (stopRequested == 0)
    {
        std::this_thread::sleep_until (due);
        pollfd ready { fifo, POLLIN, 0 };
        if (poll (&ready, 1, (int) tick.count()) <= 0)
        {
            due = Clock::now();
            continue;
        }
        const auto got = read (fifo, buffer.data(), buffer.size());
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            std::perror ("read");
            break;
        }
        std::fwrite (buffer.data(), 1, (size_t) got, output);
        due += std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> ((double) got / bytesPerSecond));
        if (due < Clock::now() - tick)
            due = Clock::now();
    }

    close (fifo);
    return std::fclose (output) == 0 ? 0 : 1;
}
