// Writes the LV2 bundle's Turtle files from the parameter table (core/ParameterIds.h) and the
// factory presets' table (core/FactoryPresets.h):
//   delvox-lv2-ttl BUNDLE-FOLDER PLUGIN-URI HOME-PAGE BINARY
//   manifest.ttl   the two plug-ins, the UI and the presets
//   delvox.ttl     the plug-ins' ports and properties, and the UI
//   presets.ttl    the factory presets as port values
#include "core/FactoryPresets.h"
#include "lv2/Lv2Ports.h"
#include "lv2/OutputByHand.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
using delvox::lv2::portSymbol;

const char* const prefixes = "@prefix atom:   <http://lv2plug.in/ns/ext/atom#> .\n"
                             "@prefix bufsz:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
                             "@prefix doap:   <http://usefulinc.com/ns/doap#> .\n"
                             "@prefix foaf:   <http://xmlns.com/foaf/0.1/> .\n"
                             "@prefix lv2:    <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix opts:   <http://lv2plug.in/ns/ext/options#> .\n"
                             "@prefix pg:     <http://lv2plug.in/ns/ext/port-groups#> .\n"
                             "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                             "@prefix pset:   <http://lv2plug.in/ns/ext/presets#> .\n"
                             "@prefix rdf:    <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                             "@prefix rdfs:   <http://www.w3.org/2000/01/rdf-schema#> .\n"
                             "@prefix state:  <http://lv2plug.in/ns/ext/state#> .\n"
                             "@prefix ui:     <http://lv2plug.in/ns/extensions/ui#> .\n"
                             "@prefix units:  <http://lv2plug.in/ns/extensions/units#> .\n"
                             "@prefix urid:   <http://lv2plug.in/ns/ext/urid#> .\n\n";

// A decimal literal (never an integer one, which hosts would read as an integer).
std::string number (float value)
{
    char text[32];
    std::snprintf (text, sizeof text, "%.6g", (double) value);
    std::string result (text);
    if (result.find_first_of (".e") == std::string::npos)
        result += ".0";
    return result;
}

std::string quoted (const std::string& text)
{
    std::string result = "\"";
    for (const auto c : text)
    {
        if (c == '"' || c == '\\')
            result += '\\';
        result += c;
    }
    return result + "\"";
}

const char* unitOf (const ParameterDefinition& parameter)
{
    if (parameter.unit == nullptr)
        return nullptr;
    const std::string unit (parameter.unit);
    if (unit == "dB")
        return "units:db";
    if (unit == "Hz")
        return "units:hz";
    if (unit == "%")
        return "units:pc";
    throw std::runtime_error ("no LV2 unit for \"" + unit + "\"");
}

void controlPorts (std::ostream& out)
{
    for (uint32_t i = 0; i < delvox::lv2::numParameterPorts; ++i)
    {
        const auto& p = parameterDefinitions[i];
        out << "\tlv2:port [\n\t\ta lv2:InputPort, lv2:ControlPort ;\n\t\tlv2:index " << i << " ;\n"
            << "\t\tlv2:symbol " << quoted (portSymbol (p)) << " ;\n\t\tlv2:name " << quoted (p.name) << " ;\n"
            << "\t\tlv2:default " << number (p.defaultValue) << " ;\n\t\tlv2:minimum " << number (p.minimum) << " ;\n"
            << "\t\tlv2:maximum " << number (p.maximum);
        // A switch is an integer with two labelled values, not lv2:toggled: GStreamer makes a
        // toggled port a boolean property that starts false whatever its lv2:default says.
        if (p.kind == ParameterDefinition::Kind::toggle)
            out << " ;\n\t\tlv2:portProperty lv2:integer, lv2:enumeration ;\n"
                << "\t\tlv2:scalePoint [ rdfs:label \"Off\" ; rdf:value 0 ] , [ rdfs:label \"On\" ; rdf:value 1 ]";
        else if (p.skew != 1.0f)
            out << " ;\n\t\tlv2:portProperty pprops:logarithmic";
        if (const auto* unit = unitOf (p))
            out << " ;\n\t\tunits:unit " << unit;
        out << "\n\t] ;\n";
    }
    out << "\tlv2:port [\n\t\ta lv2:InputPort, lv2:ControlPort ;\n\t\tlv2:index " << delvox::lv2::enabledPort << " ;\n"
        << "\t\tlv2:symbol \"enabled\" ;\n\t\tlv2:name \"Enabled\" ;\n\t\tlv2:designation lv2:enabled ;\n"
        << "\t\tlv2:portProperty lv2:integer ;\n\t\tlv2:default 1 ;\n\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 1\n\t] ;\n";
    out << "\tlv2:port [\n\t\ta lv2:OutputPort, lv2:ControlPort ;\n\t\tlv2:index " << delvox::lv2::latencyPort << " ;\n"
        << "\t\tlv2:symbol \"latency\" ;\n\t\tlv2:name \"Latency\" ;\n\t\tlv2:designation lv2:latency ;\n"
        << "\t\tlv2:portProperty lv2:reportsLatency, lv2:integer, pprops:notOnGUI ;\n\t\tunits:unit units:frame ;\n"
        << "\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 64\n\t] ;\n";
}

// The stereo variant's audio ports form a stereo group each way (port groups), which hosts such as
// GStreamer need to take both channels as one stream; the mono variant's stand alone.
std::string groupUri (const std::string& uri, const char* direction) { return uri + "#" + direction; }

void audioPorts (std::ostream& out, int channels, const std::string& uri)
{
    auto index = delvox::lv2::firstAudioPort;
    for (const auto* direction : { "in", "out" })
        for (int c = 1; c <= channels; ++c)
        {
            const bool input = direction[0] == 'i';
            out << "\tlv2:port [\n\t\ta lv2:" << (input ? "InputPort" : "OutputPort") << ", lv2:AudioPort ;\n"
                << "\t\tlv2:index " << index++ << " ;\n\t\tlv2:symbol \"" << direction << "_" << c << "\" ;\n";
            if (channels > 1)
                out << "\t\tpg:group <" << groupUri (uri, direction) << "> ;\n\t\tlv2:designation pg:" << (c == 1 ? "left" : "right")
                    << " ;\n";
            out << "\t\tlv2:name \"" << (input ? "Input" : "Output") << (channels > 1 ? " " + std::to_string (c) : std::string())
                << "\"\n\t] ;\n";
        }
}

// The editor's port: hosts that run no editor leave it unconnected.
void editorPort (std::ostream& out, int channels, const std::string& stereoUri)
{
    out << "\tlv2:port [\n\t\ta lv2:InputPort, atom:AtomPort ;\n\t\tatom:bufferType atom:Sequence ;\n"
        << "\t\tatom:supports <" << delvox::lv2::outputByHandUri (stereoUri) << "> ;\n"
        << "\t\tlv2:index " << delvox::lv2::editorPort (channels) << " ;\n\t\tlv2:symbol \"editor\" ;\n"
        << "\t\tlv2:name \"Editor\" ;\n\t\tlv2:portProperty lv2:connectionOptional, pprops:notOnGUI\n\t] ;\n";
}

// What the output gain is, for the editor (which shows it on its output knob) and the host.
void heardOutputPort (std::ostream& out, int channels)
{
    out << "\tlv2:port [\n\t\ta lv2:OutputPort, lv2:ControlPort ;\n\t\tlv2:index " << delvox::lv2::heardOutputPort (channels) << " ;\n"
        << "\t\tlv2:symbol \"output_heard\" ;\n\t\tlv2:name \"Output heard\" ;\n\t\tunits:unit units:db ;\n"
        << "\t\tlv2:minimum -20.0 ;\n\t\tlv2:maximum 0.0\n\t] .\n";
}

void groups (std::ostream& out, const std::string& uri)
{
    for (const auto* direction : { "in", "out" })
    {
        const bool input = direction[0] == 'i';
        out << "<" << groupUri (uri, direction) << ">\n\ta pg:StereoGroup, pg:" << (input ? "InputGroup" : "OutputGroup")
            << " ;\n\tlv2:symbol \"" << direction << "\" ;\n\tlv2:name \"" << (input ? "Input" : "Output") << "\" .\n\n";
    }
}

void plugin (std::ostream& out, const std::string& uri, const std::string& name, int channels, const std::string& stereoUri,
             const std::string& homePage)
{
    out << "<" << uri << ">\n\ta lv2:Plugin, lv2:DistortionPlugin ;\n"
        << "\tdoap:name " << quoted (name) << " ;\n"
        << "\trdfs:comment \"Saturation with a 16x oversampled tanh stage\" ;\n"
        << "\tdoap:license <https://spdx.org/licenses/GPL-3.0-or-later> ;\n"
        << "\tdoap:maintainer [\n\t\tfoaf:name \"Orvanel\" ;\n\t\tfoaf:homepage <" << homePage << ">\n\t] ;\n"
        << "\tlv2:optionalFeature lv2:hardRTCapable, urid:map, opts:options, bufsz:boundedBlockLength ;\n"
        << "\topts:supportedOption bufsz:maxBlockLength, bufsz:nominalBlockLength ;\n"
        << "\tlv2:extensionData state:interface ;\n"
        << "\tui:ui <" << delvox::lv2::uiUri (stereoUri) << "> ;\n";
    if (channels > 1)
        out << "\tpg:mainInput <" << groupUri (uri, "in") << "> ;\n\tpg:mainOutput <" << groupUri (uri, "out") << "> ;\n";
    controlPorts (out);
    audioPorts (out, channels, uri);
    editorPort (out, channels, stereoUri);
    heardOutputPort (out, channels);
    out << "\n";
    if (channels > 1)
        groups (out, uri);
}

void write (const std::string& path, const std::string& text)
{
    std::ofstream file (path, std::ios::binary);
    file << text;
    if (! file.good())
        throw std::runtime_error ("cannot write " + path);
}

// The plug-in's URI, "#preset_" and the name in lower case with underscores for spaces: letters
// that every host reads in a URI (jalv's command line takes no hyphen).
std::string presetUri (const std::string& pluginUri, const FactoryPreset& preset)
{
    std::string name = juce::String (preset.name).toLowerCase().replaceCharacter (' ', '_').toStdString();
    return pluginUri + "#preset_" + name;
}

void makeBundle (const std::string& folder, const std::string& uri, const std::string& homePage, const std::string& binary)
{
    const auto mono = delvox::lv2::monoUri (uri), ui = delvox::lv2::uiUri (uri);
    std::ostringstream manifest, data, presets;
    manifest << prefixes;
    for (const auto& pluginUri : { uri, mono })
        manifest << "<" << pluginUri << ">\n\ta lv2:Plugin ;\n\tlv2:binary <" << binary << "> ;\n\trdfs:seeAlso <delvox.ttl> .\n\n";
    manifest << "<" << ui << ">\n\ta ui:X11UI ;\n\tlv2:binary <" << binary << "> ;\n\trdfs:seeAlso <delvox.ttl> .\n";

    data << prefixes;
    plugin (data, uri, "Delvox", 2, uri, homePage);
    plugin (data, mono, "Delvox Mono", 1, uri, homePage);
    data << "<" << ui << ">\n\ta ui:X11UI ;\n\tlv2:requiredFeature ui:parent, ui:idleInterface ;\n"
         << "\tlv2:optionalFeature ui:resize, ui:noUserResize, urid:map ;\n\tlv2:extensionData ui:idleInterface, ui:resize .\n";

    presets << prefixes;
    for (const auto& preset : factoryPresets)
    {
        const auto presetId = presetUri (uri, preset);
        manifest << "\n<" << presetId << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << uri << ">, <" << mono << "> ;\n"
                 << "\trdfs:seeAlso <presets.ttl> .\n";
        presets << "<" << presetId << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << uri << ">, <" << mono << "> ;\n"
                << "\trdfs:label " << quoted (preset.name) << " ;\n\trdfs:comment " << quoted (preset.description);
        const auto values = preset.values();
        for (size_t i = 0; i < values.size(); ++i)
            presets << " ;\n\tlv2:port [\n\t\tlv2:symbol " << quoted (portSymbol (parameterDefinitions[i]))
                    << " ;\n\t\tpset:value " << number (values[i]) << "\n\t]";
        presets << " .\n\n";
    }

    write (folder + "/manifest.ttl", manifest.str());
    write (folder + "/delvox.ttl", data.str());
    write (folder + "/presets.ttl", presets.str());
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 5)
    {
        std::fprintf (stderr, "usage: delvox-lv2-ttl BUNDLE-FOLDER PLUGIN-URI HOME-PAGE BINARY\n");
        return 2;
    }
    try
    {
        makeBundle (argv[1], argv[2], argv[3], argv[4]);
    }
    catch (const std::exception& failure)
    {
        std::fprintf (stderr, "delvox-lv2-ttl: %s\n", failure.what());
        return 1;
    }
    return 0;
}
