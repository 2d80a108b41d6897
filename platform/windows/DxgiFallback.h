// A stand-in DXGI factory for systems where CreateDXGIFactory fails, such as Wine when its
// Direct3D gets no OpenGL context. JUCE's Windows peers enumerate the DXGI outputs to pace their
// repaints by the displays' vertical blanks and dereference the factory without checking it, so
// every program of ours that opens a window links this in (cmake/Windows.cmake wraps
// CreateDXGIFactory with it).
#pragma once

#include <windows.h>

namespace delvox::windows
{
// A factory with one adapter whose outputs are the desktop's monitors. Each output's
// WaitForVBlank returns at the next tick of a clock that runs at its monitor's refresh rate.
HRESULT createFallbackDxgiFactory (REFIID riid, void** factory);
} // namespace delvox::windows
