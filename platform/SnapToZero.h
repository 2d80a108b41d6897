#pragma once

// Included before every C++ file of a build for a processor other than x86 (CMakeLists.txt).
// JUCE snaps its filters' states to zero when they fall inside +-1e-8 on Intel processors and
// leaves them elsewhere; the engine snaps as on x86-64 everywhere. With JUCE's Intel snap on every
// processor, JUCE's own stages (the oversampler for more than two channels, the references the
// tests compare with) give x86-64's samples too.
// clang-format off
#define JUCE_SNAP_TO_ZERO(n) if (! (n < -1.0e-8f || n > 1.0e-8f)) n = 0;
// clang-format on
