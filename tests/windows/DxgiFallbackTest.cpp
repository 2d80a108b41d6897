/*
 * Checks the fallback DXGI factory against the live desktop, walking from factory to adapter to
 * outputs and comparing the monitors found with those Windows itself enumerates. It also checks
 * which interfaces the fallback answers for, and that the ordinary CreateDXGIFactory call yields a
 * usable factory. Each COM pointer sits in a small owner that releases it when the test ends, even
 * when an ASSERT returns early.
 */
#include "platform/windows/DxgiFallback.h"

#include <dxgi.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
// Owns one COM reference. The calls fill object through its address, and a null left by a refused
// call is skipped on destruction. Keep it in place: a copy would release the same reference twice.
template <typename Interface>
struct Released
{
    Interface* object = nullptr;
    ~Released()
    {
        if (object != nullptr)
            object->Release();
    }
};

std::vector<HMONITOR> desktopMonitors()
{
    std::vector<HMONITOR> monitors;
    // A lambda that captures nothing can serve as the Windows callback, so the vector travels
    // through the LPARAM. Returning TRUE keeps the enumeration going.
    EnumDisplayMonitors (
        nullptr, nullptr, [] (HMONITOR monitor, HDC, LPRECT, LPARAM list) -> BOOL
        {
            reinterpret_cast<std::vector<HMONITOR>*> (list)->push_back (monitor);
            return TRUE; },
        reinterpret_cast<LPARAM> (&monitors));
    return monitors;
}
} // namespace

// What JUCE's windows do with a factory: adapters, their outputs, each output's monitor, vertical
// blanks to wait for.
TEST (DxgiFallback, OneAdapterWhoseOutputsAreTheDesktopsMonitors)
{
    Released<IDXGIFactory> factory;
    ASSERT_EQ (delvox::windows::createFallbackDxgiFactory (__uuidof(IDXGIFactory), (void**) &factory.object), S_OK);
    ASSERT_NE (factory.object, nullptr);

    Released<IDXGIAdapter> adapter, second;
    ASSERT_EQ (factory.object->EnumAdapters (0, &adapter.object), S_OK);
    EXPECT_EQ (factory.object->EnumAdapters (1, &second.object), DXGI_ERROR_NOT_FOUND);
    EXPECT_EQ (second.object, nullptr);

    const auto monitors = desktopMonitors();
    // The test needs a session with at least one monitor; without one it stops here.
    ASSERT_FALSE (monitors.empty());
    std::set<HMONITOR> described;
    for (UINT i = 0; i < monitors.size(); ++i)
    {
        Released<IDXGIOutput> output;
        ASSERT_EQ (adapter.object->EnumOutputs (i, &output.object), S_OK);
        DXGI_OUTPUT_DESC desc {};
        ASSERT_EQ (output.object->GetDesc (&desc), S_OK);
        EXPECT_TRUE (desc.AttachedToDesktop);
        described.insert (desc.Monitor);
        EXPECT_EQ (output.object->WaitForVBlank(), S_OK);
        EXPECT_EQ (output.object->WaitForVBlank(), S_OK);
    }
    // Comparing sets ignores order but still catches repeats: two outputs describing the same
    // monitor would leave one entry against two.
    EXPECT_EQ (described, std::set<HMONITOR> (monitors.begin(), monitors.end()));

    Released<IDXGIOutput> beyond;
    // Indexes start at 0, so the monitor count is the first index past the end.
    EXPECT_EQ (adapter.object->EnumOutputs ((UINT) monitors.size(), &beyond.object), DXGI_ERROR_NOT_FOUND);
    EXPECT_EQ (beyond.object, nullptr);
}

TEST (DxgiFallback, AnswersOnlyForItsOwnInterfaces)
{
    Released<IDXGIObject> object;
    ASSERT_EQ (delvox::windows::createFallbackDxgiFactory (__uuidof(IDXGIObject), (void**) &object.object), S_OK);

    Released<IDXGIFactory> factory;
    EXPECT_EQ (object.object->QueryInterface (__uuidof(IDXGIFactory), (void**) &factory.object), S_OK);

    // Starts as a non-null pointer, so the null check below proves that the refused call cleared
    // it.
    void* other = &object;
    EXPECT_EQ (object.object->QueryInterface (__uuidof(IDXGIAdapter), &other), E_NOINTERFACE);
    EXPECT_EQ (other, nullptr);
    EXPECT_EQ (delvox::windows::createFallbackDxgiFactory (__uuidof(IDXGIOutput), &other), E_NOINTERFACE);
}

// The call JUCE makes, which the link sends through the fallback: always a factory to use, with a
// display or without one.
TEST (DxgiFallback, CreateDxgiFactoryAlwaysGivesAFactory)
{
    Released<IDXGIFactory> factory;
    ASSERT_EQ (CreateDXGIFactory (__uuidof(IDXGIFactory), (void**) &factory.object), S_OK);
    ASSERT_NE (factory.object, nullptr);
    Released<IDXGIAdapter> adapter;
    // Without a display there may be no adapter, so both answers pass; any other code is printed
    // in hex.
    const auto result = factory.object->EnumAdapters (0, &adapter.object);
    EXPECT_TRUE (result == S_OK || result == DXGI_ERROR_NOT_FOUND) << std::hex << result;
}
