// Delvox's editor as an LV2 X11 UI that talks to the plug-in only through its ports: the editor
// runs on a processor of its own, which no audio passes through, whose parameters mirror the
// control ports. A port value from the host sets that parameter as a host would; a change the
// editor makes is written to the port. With the host's urid:map the UI also tells the plug-in,
// through its "editor" port, of an output level set by hand while linked (lv2/OutputByHand.h).
// No instance access, so the UI works with any host and any process layout.
#include "core/PluginProcessor.h"
#include "editor/EditorZoom.h"
#include "lv2/Lv2Ports.h"
#include "lv2/MessageLoop.h"
#include "lv2/OutputByHand.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>

namespace delvox::lv2
{
namespace
{
// JUCE looks some window manager atoms up only if they exist and then uses them unchecked (the
// window's WM_PROTOCOLS, reading its WM_STATE), which on an X server without a window manager or
// toolkit is a request with atom 0: an error that ends a host keeping Xlib's default handler.
// Interned here, before JUCE opens its display, they exist. libX11 is opened as JUCE opens it.
void internWindowManagerAtoms()
{
    static const bool done = []
    {
        auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (x11 == nullptr)
            return false;
        using OpenDisplay = Display* (*) (const char*);
        using InternAtoms = Status (*) (Display*, char**, int, Bool, Atom*);
        using CloseDisplay = int (*) (Display*);
        const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        const auto internAtoms = reinterpret_cast<InternAtoms> (dlsym (x11, "XInternAtoms"));
        const auto closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
        if (openDisplay != nullptr && internAtoms != nullptr && closeDisplay != nullptr)
            if (auto* display = openDisplay (nullptr))
            {
                const char* names[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE" };
                Atom atoms[std::size (names)];
                internAtoms (display, const_cast<char**> (names), (int) std::size (names), False, atoms);
                closeDisplay (display);
            }
        dlclose (x11);
        return true;
    }();
    (void) done;
}

class Ui : private juce::Component,
           private juce::ComponentListener,
           private juce::AudioProcessorParameter::Listener
{
public:
    Ui (LV2UI_Write_Function writeIn, LV2UI_Controller controllerIn, LV2UI_Widget* widget, void* parent,
        const LV2UI_Resize* resizeIn, const LV2_URID_Map* map, int channels)
        : write (writeIn),
          controller (controllerIn),
          resizeFeature (resizeIn),
          editorEventsPort (editorPort (channels)),
          heardPort (heardOutputPort (channels))
    {
        if (map != nullptr)
        {
            eventTransfer = map->map (map->handle, LV2_ATOM__eventTransfer);
            outputByHandType = map->map (map->handle, outputByHandUri (DELVOX_LV2_URI).c_str());
        }
        for (uint32_t i = 0; i < numParameterPorts; ++i)
        {
            parameters[i] = processor.apvts.getParameter (parameterDefinitions[i].id);
            parameters[i]->addListener (this);
        }
        editor.reset (processor.createEditor());
        setBounds (getLocalArea (editor.get(), editor->getLocalBounds()));
        addAndMakeVisible (*editor);
        setOpaque (true);
        addToDesktop (0, parent);
        editor->addComponentListener (this);
        *widget = getWindowHandle();
        setVisible (true);
        requestSize();
        sentState = processor.linkRule.state();
    }

    ~Ui() override
    {
        for (auto* parameter : parameters)
            parameter->removeListener (this);
        editor->removeComponentListener (this);
        editor.reset();
    }

    // A port's value from the host: the parameter moves as under a host's automation. A value
    // that is not finite is not taken: the knob keeps the last finite value (or the default).
    void portEvent (uint32_t port, uint32_t size, uint32_t format, const void* buffer)
    {
        if (format != 0 || size != sizeof (float) || buffer == nullptr)
            return;
        const auto value = *static_cast<const float*> (buffer);
        if (! std::isfinite (value))
            return;
        if (port == heardPort)
        {
            takeAppliedOutput (value);
            return;
        }
        if (port >= numParameterPorts)
            return;
        auto* parameter = parameters[port];
        const juce::ScopedValueSetter<bool> fromHost (settingFromHost, true);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // The host's size, within what the editor draws: the editor at its largest zoom.
    int hostResize (int width, int height)
    {
        const auto largest = editor->getLocalBounds() * EditorZoom::zooms[std::size (EditorZoom::zooms) - 1];
        setSize (juce::jlimit (1, largest.getWidth(), width), juce::jlimit (1, largest.getHeight(), height));
        return 0;
    }

    void idle()
    {
        loop->dispatchPending();
        sendHandSetOutput();
    }

private:
    void parameterValueChanged (int index, float normalised) override
    {
        if (settingFromHost || index < 0 || index >= (int) numParameterPorts)
            return;
        const auto value = parameters[(size_t) index]->convertFrom0to1 (normalised);
        write (controller, (uint32_t) index, sizeof (float), 0, &value);
    }

    void parameterGestureChanged (int, bool) override {}

    static float valueOf (const juce::RangedAudioParameter& parameter) { return parameter.convertFrom0to1 (parameter.getValue()); }

    // The hand-set output, as the editor's own link rule holds it, sent to the plug-in whenever the
    // rule changes: the drive and output it was set for, or none. The rule clears it here as the
    // plug-in's does, when the drive or the link moves (the editor's processor runs no audio). A
    // host's write to "POST-GAIN" leaves it as it is, in both rules alike.
    void sendHandSetOutput()
    {
        if (eventTransfer == 0)
            return;
        const auto drive = valueOf (*parameters[0]), output = valueOf (*parameters[1]);
        const bool link = isLinkOn (parameters[5]->getValue());
        auto& rule = processor.linkRule;
        rule.outputDbToApply (drive, output, link);
        if (rule.state() == sentState)
            return;
        sentState = rule.state();

        const bool byHand = link && rule.appliedOutputDb (drive, output, link) == output && output != linkedPostGainDb (drive);
        struct
        {
            LV2_Atom atom;
            OutputByHand body;
        } event { { byHand ? (uint32_t) sizeof (OutputByHand) : 0u, outputByHandType }, { drive, output } };
        write (controller, editorEventsPort, (uint32_t) sizeof (LV2_Atom) + event.atom.size, eventTransfer, &event);
    }

    // The output the plug-in applies. When it is a level set by hand that this editor does not know
    // of (one given in an editor opened before), the editor's rule takes it, so that the output
    // knob shows the level applied. Only taken, never dropped: a hand-set output of this editor's
    // own may not have reached the plug-in yet.
    void takeAppliedOutput (float applied)
    {
        const auto drive = valueOf (*parameters[0]), output = valueOf (*parameters[1]);
        const bool link = isLinkOn (parameters[5]->getValue());
        auto& rule = processor.linkRule;
        if (! link || applied != output || output == linkedPostGainDb (drive) || rule.appliedOutputDb (drive, output, link) == output)
            return;
        auto& outputParameter = *parameters[1];
        rule.userWroteOutput (drive, output, outputParameter.convertFrom0to1 (outputParameter.convertTo0to1 (linkedPostGainDb (drive))), link);
        sentState = rule.state();
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    // The zoom menu scales the editor (a transform, which reports neither a move nor a resize):
    // the window, and the host's, follow its size on screen.
    void componentMovedOrResized (juce::Component&, bool, bool) override { requestSize(); }

    void requestSize()
    {
        const auto size = getLocalArea (editor.get(), editor->getLocalBounds());
        if (size.getWidth() == requestedWidth && size.getHeight() == requestedHeight)
            return;
        requestedWidth = size.getWidth();
        requestedHeight = size.getHeight();
        setSize (requestedWidth, requestedHeight);
        if (resizeFeature != nullptr && resizeFeature->ui_resize != nullptr)
            resizeFeature->ui_resize (resizeFeature->handle, requestedWidth, requestedHeight);
    }

    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Resize* resizeFeature;
    const uint32_t editorEventsPort, heardPort;
    LV2_URID eventTransfer = 0, outputByHandType = 0;
    std::uint64_t sentState = 0;

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::SharedResourcePointer<HostDrivenLoop> loop;
    OrvanelDemoAudioProcessor processor;
    std::array<juce::RangedAudioParameter*, numParameterPorts> parameters {};
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool settingFromHost = false;
    int requestedWidth = 0, requestedHeight = 0;
};

Ui& self (LV2UI_Handle handle) { return *static_cast<Ui*> (handle); }
} // namespace
} // namespace delvox::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    using delvox::lv2::Ui;
    static const std::string uri = delvox::lv2::uiUri (DELVOX_LV2_URI);
    static const LV2UI_Descriptor descriptor {
        uri.c_str(),
        [] (const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write, LV2UI_Controller controller,
            LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle
        {
            auto* parent = delvox::lv2::findFeature (features, LV2_UI__parent);
            if (parent == nullptr)
                return nullptr;
            auto* resize = static_cast<const LV2UI_Resize*> (delvox::lv2::findFeature (features, LV2_UI__resize));
            auto* map = static_cast<const LV2_URID_Map*> (delvox::lv2::findFeature (features, LV2_URID__map));
            const int channels = pluginUri != nullptr && delvox::lv2::monoUri (DELVOX_LV2_URI) == pluginUri ? 1 : 2;
            delvox::lv2::internWindowManagerAtoms();
            // The host's thread becomes JUCE's message thread before the first component exists.
            const juce::ScopedJuceInitialiser_GUI juce;
            const juce::SharedResourcePointer<delvox::lv2::HostDrivenLoop> loop;
            try
            {
                return new Ui (write, controller, widget, const_cast<void*> (parent), resize, map, channels);
            }
            catch (...)
            {
                return nullptr;
            }
        },
        [] (LV2UI_Handle ui)
        {
            if (ui == nullptr)
                return;
            const juce::SharedResourcePointer<delvox::lv2::HostDrivenLoop> loop;
            delete static_cast<Ui*> (ui);
        },
        // suil's X11-in-GTK wrapper cleans the UI up when its window goes and leaves the host a null
        // handle, which jalv.gtk3 may still send a port event (its update timer, as it quits): the
        // calls on a handle take a null one as a closed UI.
        [] (LV2UI_Handle ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
        {
            if (ui != nullptr)
                delvox::lv2::self (ui).portEvent (port, size, format, buffer);
        },
        [] (const char* feature) -> const void*
        {
            // Non-zero from idle: the UI is closed.
            static const LV2UI_Idle_Interface idle { [] (LV2UI_Handle ui)
                                                     {
                                                         if (ui == nullptr)
                                                             return 1;
                                                         delvox::lv2::self (ui).idle();
                                                         return 0;
                                                     } };
            static const LV2UI_Resize resize { nullptr, [] (LV2UI_Feature_Handle ui, int width, int height)
                                               { return ui != nullptr ? delvox::lv2::self (ui).hostResize (width, height) : 1; } };
            if (std::strcmp (feature, LV2_UI__idleInterface) == 0)
                return &idle;
            if (std::strcmp (feature, LV2_UI__resize) == 0)
                return &resize;
            return nullptr;
        }
    };
    return index == 0 ? &descriptor : nullptr;
}
