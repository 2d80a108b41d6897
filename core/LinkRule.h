#pragma once

#include "core/LinkLaw.h"

#include <atomic>
#include <cstdint>
#include <cstring>

// Which output level applies while the link is on: the link law of the drive, or "POST-GAIN".
// One rule for the processor and the editor, whatever the host or the editor do:
//
//   "link" | the hand-set output (see below)                           | output level applied
//   -------+-----------------------------------------------------------+-----------------------
//   off    | any (it is cleared)                                       | "POST-GAIN"
//   on     | none, or cleared                                          | law (drive), exact
//   on     | for another drive (it is cleared)                         | law (drive), exact
//   on     | for this drive, another value than "POST-GAIN" holds      | law (drive), exact
//   on     | for this drive and the value "POST-GAIN" holds            | "POST-GAIN"
//
// The hand-set output is the drive and "POST-GAIN" value recorded when a user's gesture in the
// editor (a drag, a double-click, the wheel or the keys on the drive or output knob, a click on the
// link switch) writes "POST-GAIN"; a write of the law's value on the parameter's 0.1 dB grid
// records none, so the exact law goes on applying. Host automation, a loaded state or preset and a
// reset record nothing, so a host's bounce is the same bytes with the editor open or closed.
class LinkRule
{
public:
    // Message thread: the user's gesture wrote postGainDb into "POST-GAIN" while the drive was
    // drive and the link as given; lawOnGrid is the link law's value for that drive as
    // "POST-GAIN" holds it. With the link off, or on the law, it records no hand-set output.
    void userWroteOutput (float drive, float postGainDb, float lawOnGrid, bool link) noexcept
    {
        handSetOutput.store (link && postGainDb != lawOnGrid ? pack (drive, postGainDb) : none, std::memory_order_release);
    }

    // Message thread: a loaded state clears the hand-set output.
    void forget() noexcept { handSetOutput.store (none, std::memory_order_release); }

    // The output gain in dB to apply for these parameter values. A hand-set output whose drive or
    // link has moved away is cleared here, so that it does not come back with its drive. Audio
    // thread; lock-free.
    float outputDbToApply (float drive, float postGainDb, bool link) noexcept
    {
        auto current = handSetOutput.load (std::memory_order_acquire);
        if (current != none && ! holdsFor (current, drive, link))
            handSetOutput.compare_exchange_strong (current, none);
        return applied (current, drive, postGainDb, link);
    }

    // What outputDbToApply would give, clearing nothing: for what the editor's output knob shows.
    float appliedOutputDb (float drive, float postGainDb, bool link) const noexcept
    {
        return applied (handSetOutput.load (std::memory_order_acquire), drive, postGainDb, link);
    }

    // What the rule looks at besides the parameters; it changes whenever the hand-set output is
    // recorded or cleared.
    std::uint64_t state() const noexcept { return handSetOutput.load (std::memory_order_relaxed); }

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

    static float applied (std::uint64_t packed, float drive, float postGainDb, bool link) noexcept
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

    std::atomic<std::uint64_t> handSetOutput { none };
    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
};
