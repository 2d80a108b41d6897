#pragma once

// A run with parameters moving while it plays, for the native and the WebAssembly build of the
// module's C interface: blocks of 128 frames, and at the start of some blocks a change (parameter
// index in host order and value, or -1 for the bypass and 0 or 1).
struct ScenarioStep
{
    int block, index;
    float value;
};

inline constexpr ScenarioStep scenario[] = {
    { 10, 0, 8.0f },    // drive up: the input gain and, with the link, the output glide
    { 40, 4, 30.0f },   // the mix glides
    { 60, 5, 0.0f },    // link off: the output glides to "POST-GAIN"
    { 62, 1, -5.0f },   // and "POST-GAIN" moves during that glide
    { 80, 2, 2000.0f }, // hi-cut jumps
    { 90, 3, 400.0f },  // low-cut jumps
    { 100, -1, 1.0f },  // bypass, crossfaded
    { 104, 0, 2.0f },   // the drive moves while bypassed
    { 130, -1, 0.0f },  // back
    { 150, 4, 100.0f },
};
inline constexpr int scenarioBlock = 128;
