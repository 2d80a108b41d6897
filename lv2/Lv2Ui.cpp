// Delvox's editor as an LV2 X11 UI that talks to the plug-in only through its control ports: the
// editor runs on a processor of its own, which no audio passes through, whose parameters mirror
// the ports. A port value from the host sets that parameter as a host would; a change the editor
// makes is written to the port. No instance access, so the UI works with any host and any
// process layout.
#include "core/PluginProcessor.h"
#include "lv2/Lv2Ports.h"
#include "lv2/MessageLoop.h"

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <cstring>

namespace delvox::lv2
{
namespace
{
class Ui : private juce::Component,
           private juce::ComponentListener,
           private juce::AudioProcessorParameter::Listener
{
public:
    Ui (LV2UI_Write_Function writeIn, LV2UI_Controller controllerIn, LV2UI_Widget* widget, void* parent,
        const LV2UI_Resize* resizeIn)
        : write (writeIn), controller (controllerIn), resizeFeature (resizeIn)
    {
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
    }

    ~Ui() override
    {
        for (auto* parameter : parameters)
            parameter->removeListener (this);
        editor->removeComponentListener (this);
        editor.reset();
    }

    // A port's value from the host: the parameter moves as under a host's automation.
    void portEvent (uint32_t port, uint32_t size, uint32_t format, const void* buffer)
    {
        if (port >= numParameterPorts || format != 0 || size != sizeof (float) || buffer == nullptr)
            return;
        auto* parameter = parameters[port];
        const auto value = *static_cast<const float*> (buffer);
        const juce::ScopedValueSetter<bool> fromHost (settingFromHost, true);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    int hostResize (int width, int height)
    {
        setSize (width, height);
        return 0;
    }

    void idle() { loop->dispatchPending(); }

private:
    void parameterValueChanged (int index, float normalised) override
    {
        if (settingFromHost || index < 0 || index >= (int) numParameterPorts)
            return;
        const auto value = parameters[(size_t) index]->convertFrom0to1 (normalised);
        write (controller, (uint32_t) index, sizeof (float), 0, &value);
    }

    void parameterGestureChanged (int, bool) override {}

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
        [] (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write, LV2UI_Controller controller,
            LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle
        {
            auto* parent = delvox::lv2::findFeature (features, LV2_UI__parent);
            if (parent == nullptr)
                return nullptr;
            auto* resize = static_cast<const LV2UI_Resize*> (delvox::lv2::findFeature (features, LV2_UI__resize));
            // The host's thread becomes JUCE's message thread before the first component exists.
            const juce::ScopedJuceInitialiser_GUI juce;
            const juce::SharedResourcePointer<delvox::lv2::HostDrivenLoop> loop;
            try
            {
                return new Ui (write, controller, widget, const_cast<void*> (parent), resize);
            }
            catch (...)
            {
                return nullptr;
            }
        },
        [] (LV2UI_Handle ui)
        {
            const juce::SharedResourcePointer<delvox::lv2::HostDrivenLoop> loop;
            delete static_cast<Ui*> (ui);
        },
        [] (LV2UI_Handle ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
        { delvox::lv2::self (ui).portEvent (port, size, format, buffer); },
        [] (const char* feature) -> const void*
        {
            static const LV2UI_Idle_Interface idle { [] (LV2UI_Handle ui)
                                                     {
                                                         delvox::lv2::self (ui).idle();
                                                         return 0;
                                                     } };
            static const LV2UI_Resize resize { nullptr, [] (LV2UI_Feature_Handle ui, int width, int height)
                                               { return delvox::lv2::self (ui).hostResize (width, height); } };
            if (std::strcmp (feature, LV2_UI__idleInterface) == 0)
                return &idle;
            if (std::strcmp (feature, LV2_UI__resize) == 0)
                return &resize;
            return nullptr;
        }
    };
    return index == 0 ? &descriptor : nullptr;
}
