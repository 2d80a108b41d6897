#pragma once

#include "core/LinkLaw.h"

#include <atomic>
#include <cstdint>
#include <cstring>

// Which output level is heard while the link is on: the link law of the drive, or "POST-GAIN".
// One rule for the processor and the editor, whatever the host or the editor do:
//
//   "link" | the user's word on the output                             | heard
//   -------+-----------------------------------------------------------+-----------------------
//   off    | any (it is spent)                                         | "POST-GAIN"
//   on     | none, or spent                                            | law (drive), exact
//   on     | for another drive (it is spent)                           | law (drive), exact
//   on     | for this drive, another value than "POST-GAIN" holds      | law (drive), exact
//   on     | for this drive and the value "POST-GAIN" holds            | "POST-GAIN"
//
// A word is left only by a user's gesture in the editor (a drag, a double-click, the wheel or the
// keys on the drive or output knob, a click on the link switch) that writes "POST-GAIN"; a write of
// the law's value on the parameter's 0.1 dB grid leaves none, so the exact law goes on being heard.
// Host automation, a loaded state or preset and a reset write nothing and leave no word, so a
// host's bounce is the same bytes with the editor open or closed.
class LinkRule
{
public:
    // Message thread: the user's gesture wrote postGainDb into "POST-GAIN" while the drive was
    // drive and the link as given; lawOnGrid is the link law's value for that drive as
    // "POST-GAIN" holds it. With the link off, or on the law, it leaves no word.
    void userWroteOutput (float drive, float postGainDb, float lawOnGrid, bool link) noexcept
    {
        word.store (link && postGainDb != lawOnGrid ? pack (drive, postGainDb) : none, std::memory_order_release);
    }

    // Message thread: a loaded state replaces whatever the user said.
    void forget() noexcept { word.store (none, std::memory_order_release); }

    // The output gain in dB to apply for these parameter values. A word whose drive or link has
    // moved away is spent here, so a hand-set output does not come back with its drive. Audio
    // thread; lock-free.
    float outputDbToApply (float drive, float postGainDb, bool link) noexcept
    {
        auto current = word.load (std::memory_order_acquire);
        if (current != none && ! holdsFor (current, drive, link))
            word.compare_exchange_strong (current, none);
        return heard (current, drive, postGainDb, link);
    }

    // What outputDbToApply would give, spending nothing: for what the editor's output knob shows.
    float heardOutputDb (float drive, float postGainDb, bool link) const noexcept
    {
        return heard (word.load (std::memory_order_acquire), drive, postGainDb, link);
    }

    // What the rule looks at besides the parameters; it changes with every word and every spending.
    std::uint64_t state() const noexcept { return word.load (std::memory_order_relaxed); }

private:
    static constexpr std::uint64_t none = ~std::uint64_t { 0 };

    static std::uint64_t pack (float drive, float postGainDb) noexcept
    {
        std::uint32_t d, v;
        std::memcpy (&d, &drive, sizeof (d));
        std::memcpy (&v, &postGainDb, sizeof (v));
        return (std::uint64_t { d } << 32) | v;
    }

    static float driveOf (std::uint64_t packed) noexcept { return unpack ((std::uint32_t) (packed >> 32)); }
    static float valueOf (std::uint64_t packed) noexcept { return unpack ((std::uint32_t) packed); }

    static bool holdsFor (std::uint64_t packed, float drive, bool link) noexcept
    {
        return packed != none && link && driveOf (packed) == drive;
    }

    static float heard (std::uint64_t packed, float drive, float postGainDb, bool link) noexcept
    {
        if (! link)
            return postGainDb;
        return holdsFor (packed, drive, link) && valueOf (packed) == postGainDb ? postGainDb : linkedPostGainDb (drive);
    }

    static float unpack (std::uint32_t bits) noexcept
    {
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    std::atomic<std::uint64_t> word { none };
    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
};
