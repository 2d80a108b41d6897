#include "platform/windows/DxgiFallback.h"

#include <dxgi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <thread>
#include <vector>

namespace delvox::windows
{
namespace
{
// Reference counting and QueryInterface for an object that implements Interface and its bases.
template <typename Interface, typename... Bases>
class ComObject : public Interface
{
public:
    virtual ~ComObject() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface (REFIID riid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;

        if (riid == __uuidof(Interface) || ((riid == __uuidof(Bases)) || ...))
        {
            AddRef();
            *object = static_cast<Interface*> (this);
            return S_OK;
        }

        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }

    ULONG STDMETHODCALLTYPE Release() override
    {
        const auto remaining = --references;
        if (remaining == 0)
            delete this;
        return remaining;
    }

    // IDXGIObject: no private data and no parent.
    HRESULT STDMETHODCALLTYPE SetPrivateData (REFGUID, UINT, const void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface (REFGUID, const IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPrivateData (REFGUID, UINT*, void*) override { return DXGI_ERROR_NOT_FOUND; }

    HRESULT STDMETHODCALLTYPE GetParent (REFIID, void** parent) override
    {
        if (parent != nullptr)
            *parent = nullptr;
        return E_NOINTERFACE;
    }

private:
    std::atomic<ULONG> references { 1 };
};

template <typename Interface>
HRESULT handOut (Interface* object, Interface** result)
{
    if (result == nullptr)
    {
        object->Release();
        return E_INVALIDARG;
    }
    *result = object;
    return S_OK;
}

class Output final : public ComObject<IDXGIOutput, IDXGIObject, IUnknown>
{
public:
    explicit Output (HMONITOR monitorToUse) : monitor (monitorToUse)
    {
        MONITORINFOEXW info {};
        info.cbSize = sizeof (info);
        DEVMODEW mode {};
        mode.dmSize = sizeof (mode);
        if (GetMonitorInfoW (monitor, &info) && EnumDisplaySettingsW (info.szDevice, ENUM_CURRENT_SETTINGS, &mode)
            && mode.dmDisplayFrequency > 1)
            refreshRate = (int) mode.dmDisplayFrequency;
    }

    HRESULT STDMETHODCALLTYPE GetDesc (DXGI_OUTPUT_DESC* desc) override
    {
        if (desc == nullptr)
            return E_INVALIDARG;

        MONITORINFOEXW info {};
        info.cbSize = sizeof (info);
        *desc = {};
        desc->Monitor = monitor;
        desc->Rotation = DXGI_MODE_ROTATION_IDENTITY;
        // A monitor that has gone reads as detached, and JUCE lets go of it.
        if (GetMonitorInfoW (monitor, &info))
        {
            desc->AttachedToDesktop = TRUE;
            desc->DesktopCoordinates = info.rcMonitor;
            static_assert (sizeof (desc->DeviceName) == sizeof (info.szDevice));
            std::copy (std::begin (info.szDevice), std::end (info.szDevice), std::begin (desc->DeviceName));
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE WaitForVBlank() override
    {
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (1.0 / refreshRate));
        const auto sinceStart = Clock::now() - start;
        std::this_thread::sleep_until (start + (sinceStart / period + 1) * period);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetDisplayModeList (DXGI_FORMAT, UINT, UINT*, DXGI_MODE_DESC*) override { return DXGI_ERROR_NOT_CURRENTLY_AVAILABLE; }
    HRESULT STDMETHODCALLTYPE FindClosestMatchingMode (const DXGI_MODE_DESC*, DXGI_MODE_DESC*, IUnknown*) override { return DXGI_ERROR_NOT_CURRENTLY_AVAILABLE; }
    HRESULT STDMETHODCALLTYPE TakeOwnership (IUnknown*, WINBOOL) override { return DXGI_ERROR_UNSUPPORTED; }
    void STDMETHODCALLTYPE ReleaseOwnership() override {}
    HRESULT STDMETHODCALLTYPE GetGammaControlCapabilities (DXGI_GAMMA_CONTROL_CAPABILITIES*) override { return DXGI_ERROR_UNSUPPORTED; }
    HRESULT STDMETHODCALLTYPE SetGammaControl (const DXGI_GAMMA_CONTROL*) override { return DXGI_ERROR_UNSUPPORTED; }
    HRESULT STDMETHODCALLTYPE GetGammaControl (DXGI_GAMMA_CONTROL*) override { return DXGI_ERROR_UNSUPPORTED; }
    HRESULT STDMETHODCALLTYPE SetDisplaySurface (IDXGISurface*) override { return DXGI_ERROR_UNSUPPORTED; }
    HRESULT STDMETHODCALLTYPE GetDisplaySurfaceData (IDXGISurface*) override { return DXGI_ERROR_UNSUPPORTED; }
    HRESULT STDMETHODCALLTYPE GetFrameStatistics (DXGI_FRAME_STATISTICS*) override { return DXGI_ERROR_UNSUPPORTED; }

private:
    HMONITOR monitor;
    int refreshRate = 60;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

class Adapter final : public ComObject<IDXGIAdapter, IDXGIObject, IUnknown>
{
public:
    Adapter()
    {
        EnumDisplayMonitors (
            nullptr, nullptr, [] (HMONITOR monitor, HDC, LPRECT, LPARAM list) -> BOOL
            {
                reinterpret_cast<std::vector<HMONITOR>*> (list)->push_back (monitor);
                return TRUE; },
            reinterpret_cast<LPARAM> (&monitors));
    }

    HRESULT STDMETHODCALLTYPE EnumOutputs (UINT index, IDXGIOutput** output) override
    {
        if (output != nullptr)
            *output = nullptr;
        if (index >= monitors.size())
            return DXGI_ERROR_NOT_FOUND;
        return handOut<IDXGIOutput> (new Output (monitors[index]), output);
    }

    HRESULT STDMETHODCALLTYPE GetDesc (DXGI_ADAPTER_DESC* desc) override
    {
        if (desc == nullptr)
            return E_INVALIDARG;
        *desc = {};
        const wchar_t name[] = L"Delvox display pacing";
        std::copy (std::begin (name), std::end (name), desc->Description);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE CheckInterfaceSupport (REFGUID, LARGE_INTEGER*) override { return DXGI_ERROR_UNSUPPORTED; }

private:
    std::vector<HMONITOR> monitors;
};

class Factory final : public ComObject<IDXGIFactory, IDXGIObject, IUnknown>
{
public:
    HRESULT STDMETHODCALLTYPE EnumAdapters (UINT index, IDXGIAdapter** adapter) override
    {
        if (adapter != nullptr)
            *adapter = nullptr;
        if (index > 0)
            return DXGI_ERROR_NOT_FOUND;
        return handOut<IDXGIAdapter> (new Adapter(), adapter);
    }

    HRESULT STDMETHODCALLTYPE MakeWindowAssociation (HWND, UINT) override { return S_OK; }

    HRESULT STDMETHODCALLTYPE GetWindowAssociation (HWND* window) override
    {
        if (window == nullptr)
            return E_INVALIDARG;
        *window = nullptr;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE CreateSwapChain (IUnknown*, DXGI_SWAP_CHAIN_DESC*, IDXGISwapChain**) override { return DXGI_ERROR_UNSUPPORTED; }
    HRESULT STDMETHODCALLTYPE CreateSoftwareAdapter (HMODULE, IDXGIAdapter**) override { return DXGI_ERROR_UNSUPPORTED; }
};
} // namespace

HRESULT createFallbackDxgiFactory (REFIID riid, void** factory)
{
    if (factory == nullptr)
        return E_INVALIDARG;

    auto* created = new Factory();
    const auto result = created->QueryInterface (riid, factory);
    created->Release();
    return result;
}
} // namespace delvox::windows

// The linker sends the program's calls of CreateDXGIFactory here (--wrap): the system's factory
// when it can make one, the stand-in when it cannot.
extern "C" HRESULT WINAPI __real_CreateDXGIFactory (REFIID riid, void** factory);

extern "C" HRESULT WINAPI __wrap_CreateDXGIFactory (REFIID riid, void** factory)
{
    const auto result = __real_CreateDXGIFactory (riid, factory);
    if (SUCCEEDED (result) && factory != nullptr && *factory != nullptr)
        return result;
    return delvox::windows::createFallbackDxgiFactory (riid, factory);
}
