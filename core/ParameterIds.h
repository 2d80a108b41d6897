#pragma once

namespace ParameterIds
{
inline constexpr const char* preGain = "PRE-GAIN";
inline constexpr const char* postGain = "POST-GAIN";
inline constexpr const char* hiCut = "hi-cut";
inline constexpr const char* lowCut = "low-cut";
inline constexpr const char* mix = "mix";
inline constexpr const char* link = "link";

// Host-visible order.
inline constexpr const char* all[] = { preGain, postGain, hiCut, lowCut, mix, link };
inline constexpr int count = 6;
} // namespace ParameterIds
