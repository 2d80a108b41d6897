// A small offline LV2 host on lilv, for the tests: loads a plug-in by URI from LV2_PATH the way a
// DAW does, and renders a WAV file through it.
//   delvox_lv2host --list URI
//       the plug-in's ports, one a line; an input control port as
//       "  INDEX control in    SYMBOL  "NAME"  default D  range [MIN, MAX]"
//   delvox_lv2host --presets URI
//       the presets a host lists for the plug-in, one per line: "PRESET-URI<TAB>LABEL"
//   delvox_lv2host --restore-table URI
//       restores each block of the hostile-state table (tests/support/HostileStates.h) and blocks of
//       a wrong magic, of 0 to 20 bytes, of length 0 and of 10 MB into a fresh instance: a block the
//       processor refuses must be reported as a failure and change nothing, one it loads as a
//       success with the table's values
//   delvox_lv2host [-b FRAMES] [--preset LABEL] [--load-block FILE] [-p SYMBOL=VALUE]... [-t] [--save-block FILE]
//                  [--set-before-save SYMBOL=VALUE]... [--realtime] [--rate HZ] [--share LETTERS]
//                  [--output-word DRIVE:DB|none] [--later SYMBOL=VALUE]... URI IN.wav OUT.wav
//       -b: every run() gets exactly this many frames (the last block is zero-padded)
//       --preset: a preset, by its label, restored through lilv as hosts do before activation
//       --load-block: restores this state block through the plug-in's state interface, before activation
//       -p (or -c): an input control port, set before activation; a hyphen in SYMBOL stands for an
//           underscore, so PRE-GAIN=5 sets the port PRE_GAIN; enabled=0 bypasses
//       -t: drop the latency the plug-in reports, rendering its tail instead
//       --save-block: after the render, writes the state block the plug-in saves to FILE
//       --set-before-save SYMBOL=VALUE: after the render, sets an input control port and saves
//           without another run(), as a host saves a session right after a change
//       --realtime: every block first moves every input control port (bypass included) and sends
//           an event on each atom input the plug-in reads (an output set by hand, or none, in turn),
//           and any heap allocation on this thread inside run() fails the render
//       --later SYMBOL=VALUE: sets an input control port from the tenth block on, as a host's
//           automation does ("nan" and "inf" included)
//       --rate: instantiates at this rate instead of the file's ("nan", "inf" and 0 included)
//       --share: which audio ports share a buffer, one letter per audio port in port order (inputs,
//           then outputs): ABCD gives each its own, ABAB runs in place, ABBA crosses, AAAA puts all
//           four on one; an input's letter gets its channel (the last input of a letter wins) and an
//           output channel is what its letter's buffer holds after run()
//       --output-word: the editor's word on the output in the first block's event on the
//           plug-in's "editor" port (lv2/OutputByHand.h): DRIVE:DB, or none
// The output is 32-bit float at the input's rate and length; "latency N" goes to stderr.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// Heap allocations on the thread that calls run(), counted while it is inside run(); other
// threads (the plug-in's message thread) are not counted.
#include "tests/support/AllocationHook.h"
#include "tests/support/HostileStates.h"
#include "tests/support/PlanarWav.h"
#include "tests/tools/NumberArgument.h"

#include "lv2/OutputByHand.h"

namespace
{
// runBlock raises this just around lilv_instance_run, and only with --realtime, so what the host
// itself allocates between blocks is not held against the plug-in.
thread_local bool countingAllocations = false;
// Holds one block's count at most: after each run() runBlock adds it to the host's total and sets
// it back to 0.
thread_local long countedAllocations = 0;
} // namespace

// Counts calls, not bytes, so the size is ignored. It can be reached from inside run(), so it does
// no more than test a flag and add one.
void noteAllocation (size_t) noexcept
{
    if (countingAllocations)
        ++countedAllocations;
}

namespace
{
// Ends the program with a message: whatever throws it leaves the work to main, which prints the
// text to stderr and returns 1.
struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The URI-to-number table that host, lilv and plug-in share. An id is the URI's place in the list
// plus one, which leaves 0 free, the value LV2 reserves for no URID. Entries are never removed or
// reordered, so an id keeps its meaning for the table's whole life.
struct UridMap
{
    std::vector<std::string> uris;

    // Mapping the same URI again gives the same id: the first URI gets 1, a second one 2, and the
    // first asked for again is still 1. A new URI is appended, so this call can allocate.
    LV2_URID map (const char* uri)
    {
        const auto found = std::find (uris.begin(), uris.end(), uri);
        if (found != uris.end())
            return (LV2_URID) (found - uris.begin()) + 1;
        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }

    static LV2_URID mapCallback (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*> (handle)->map (uri); }

    // Ids outside the table give null: with three URIs, 3 gives the last one, while 0 and 4 give
    // null.
    static const char* unmapCallback (LV2_URID_Unmap_Handle handle, LV2_URID urid)
    {
        const auto& uris = static_cast<UridMap*> (handle)->uris;
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
    }
};

// Owns a lilv node.
struct Node
{
    Node (LilvWorld* world, const char* uri) : node (lilv_new_uri (world, uri)) {}
    // Takes ownership, so pass only nodes that lilv hands over to its caller. A node that belongs
    // to a port or a collection must stay a plain pointer, or it would be freed twice. The node
    // may be null when a lookup found nothing, which is why callers test the node member before
    // reading it.
    explicit Node (LilvNode* n) : node (n) {}
    ~Node() { lilv_node_free (node); }
    // A copy would hold the same pointer and free it a second time.
    Node (const Node&) = delete;
    Node& operator= (const Node&) = delete;
    operator const LilvNode*() const { return node; }

    float asFloat (float fallback) const
    {
        return node != nullptr && (lilv_node_is_float (node) || lilv_node_is_int (node)) ? lilv_node_as_float (node) : fallback;
    }

    LilvNode* node;
};

// One port of the plug-in, stored at the plug-in's own port index, so a position in the ports
// vector is also the index given to lilv.
struct Port
{
    enum class Kind
    {
        audioIn,
        audioOut,
        controlIn,
        controlOut,
        atomIn,
        atomOut,
        other
    };
    Kind kind = Kind::other;
    std::string symbol, name;
    // For a control port, value is the very float the plug-in is connected to: writing it changes
    // the control, and after run() an output control's result is read from it. A NAN minimum or
    // maximum means the plug-in declares none.
    float value = 0.0f, minimum = NAN, maximum = NAN;
    bool reportsLatency = false;
    bool takesOutputWord = false; // an atom input that supports the editor's OutputByHand events
};

// The parsed command line. An empty string means that the option was not given.
struct Options
{
    bool list = false, listPresets = false, trimLatency = false, realtime = false, restoreTable = false;
    int blockSize = 512;
    double rate = 0.0; // 0: the file's
    // Kept apart from the rate because 0 and nan are rates a test may ask for, so no value of rate
    // itself could mean "not given".
    bool rateGiven = false;
    std::string preset, loadBlock, saveBlock, share, outputWord;
    // Kept in command-line order and applied in that order, so the last assignment to a symbol
    // wins.
    std::vector<std::pair<std::string, float>> controls, controlsBeforeSave, controlsLater;
    std::string uri, input, output;
};

// Turns text that readNumber does not accept into a Failure quoting it, so callers need not check
// for a missing value.
float parseNumber (const std::string& text)
{
    if (const auto value = readNumber (text))
        return *value;
    throw Failure ("not a number: '" + text + "'");
}

// Splits at the first equals sign: "mix=35" gives the name "mix" and 35, "=35" is refused for its
// empty name, and "mix=" passes an empty text on to parseNumber.
std::pair<std::string, float> parseAssignment (const std::string& text)
{
    const auto equals = text.find ('=');
    if (equals == std::string::npos || equals == 0)
        throw Failure ("expected NAME=VALUE, got '" + text + "'");
    return { text.substr (0, equals), parseNumber (text.substr (equals + 1)) };
}

Options parseArguments (int argc, char** argv)
{
    Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument (argv[i]);
        // Takes the next argument and moves i past it, so the loop does not read it again as an
        // option. It is taken as it stands, even with a leading hyphen, which lets a value such as
        // -7.5:-3 follow --output-word.
        const auto value = [&]
        {
            if (i + 1 >= argc)
                throw Failure (argument + " needs a value");
            return std::string (argv[++i]);
        };
        if (argument == "--list")
            options.list = true;
        else if (argument == "--presets")
            options.listPresets = true;
        else if (argument == "--restore-table")
            options.restoreTable = true;
        else if (argument == "--rate")
        {
            options.rate = parseNumber (value());
            options.rateGiven = true;
        }
        else if (argument == "--share")
            options.share = value();
        else if (argument == "--output-word")
            options.outputWord = value();
        else if (argument == "--preset")
            options.preset = value();
        else if (argument == "-t")
            options.trimLatency = true;
        else if (argument == "--realtime")
            options.realtime = true;
        else if (argument == "-b")
            options.blockSize = (int) parseNumber (value());
        else if (argument == "--load-block")
            options.loadBlock = value();
        else if (argument == "--save-block")
            options.saveBlock = value();
        else if (argument == "-p" || argument == "-c")
            options.controls.push_back (parseAssignment (value()));
        else if (argument == "--later")
            options.controlsLater.push_back (parseAssignment (value()));
        else if (argument == "--set-before-save")
            options.controlsBeforeSave.push_back (parseAssignment (value()));
        else if (argument.size() > 1 && argument[0] == '-')
            throw Failure ("unknown option " + argument);
        else
            positional.push_back (argument);
    }

    // The three listing modes need the URI alone; a render also needs the input and output files.
    const bool listing = options.list || options.listPresets || options.restoreTable;
    // A block size below 1 stops here because render() divides by it and steps forward by it: with
    // 0 its loop would never advance.
    if (positional.size() != (listing ? 1u : 3u) || options.blockSize < 1)
        throw Failure ("usage: delvox_lv2host --list URI\n"
                       "       delvox_lv2host --presets URI\n"
                       "       delvox_lv2host --restore-table URI\n"
                       "       delvox_lv2host [-b FRAMES] [--preset LABEL] [--load-block FILE] [-p SYMBOL=VALUE]... [-t] [--save-block FILE] [--set-before-save SYMBOL=VALUE]... [--realtime] [--rate HZ] [--share LETTERS] [--output-word DRIVE:DB|none] [--later SYMBOL=VALUE]... URI IN.wav OUT.wav");
    options.uri = positional[0];
    if (! listing)
    {
        options.input = positional[1];
        options.output = positional[2];
    }
    return options;
}

using Audio = delvox::test::PlanarAudio;
using delvox::test::readPlanarWav;
using delvox::test::writePlanarWav;

// Holds one plug-in and at most one instance of it. The constructor finds the plug-in and reads
// its ports; instantiate() then connects the ports, restores state and activates, and only after
// that may runBlock(), saveBytes() or restoreBytes() be called. Control values travel through
// Port::value, which the instance points at directly.
class Host
{
public:
    explicit Host (const Options& o) : options (o),
                                       world (lilv_world_new())
    {
        // The world knows no plug-in until the bundles are loaded, so this comes before the
        // lookup.
        lilv_world_load_all (world);
        const Node uri (world, options.uri.c_str());
        // The plug-in belongs to the world and is not freed separately; it stays valid until
        // lilv_world_free.
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        if (plugin == nullptr)
            throw Failure ("plug-in <" + options.uri + "> not found (is the folder holding its bundle in LV2_PATH?)");
        // Needs the plug-in found above, and fills the port list that every mode but --presets
        // relies on.
        scanPorts();
    }

    // The instance goes first, since it was made from a plug-in that the world owns.
    ~Host()
    {
        freeInstance();
        lilv_world_free (world);
    }

    // Does nothing without an instance and clears the pointer afterwards, so it can be called at
    // any time: restoreTable() calls it before its first instance exists, and the destructor calls
    // it again at the end.
    void freeInstance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
            instance = nullptr;
        }
    }

    // A copy would free the world and the instance twice, and its feature structs would still
    // point into the first object.
    Host (const Host&) = delete;
    Host& operator= (const Host&) = delete;

    void list() const
    {
        const Node name (lilv_plugin_get_name (plugin));
        std::printf ("%s (%s)\nports:\n", options.uri.c_str(), lilv_node_as_string (name));
        // Indexed by Port::Kind, so the order must follow that enum.
        static const char* const kinds[] = { "audio in", "audio out", "control in", "control out", "atom in", "atom out", "other" };
        for (size_t i = 0; i < ports.size(); ++i)
        {
            const auto& port = ports[i];
            std::printf ("%4zu %-12s %s", i, kinds[(int) port.kind], port.symbol.c_str());
            // No instance exists in this mode, so value still holds the declared default that
            // scanPorts() put there, or 0 where none is declared.
            if (port.kind == Port::Kind::controlIn)
                std::printf ("  \"%s\"  default %g  range [%g, %g]", port.name.c_str(), port.value, port.minimum, port.maximum);
            std::printf ("%s\n", port.reportsLatency ? " (latency)" : "");
        }
    }

    // The state interface's answer for each block of the table, each in a fresh instance.
    int restoreTable()
    {
        using namespace delvox::test::state;
        // The values stand in the order savedValues() returns: PRE-GAIN, POST-GAIN, hi-cut,
        // low-cut, mix, link. A refused block must leave a fresh instance at these.
        const std::array<float, 6> defaults { 0.0f, 0.0f, 20000.0f, 20.0f, 100.0f, 1.0f };
        const std::array<float, 6> mix35 { 0.0f, 0.0f, 20000.0f, 20.0f, 35.0f, 1.0f };
        // The one good block of the cases added here. It sets only mix, so the other five values
        // are expected at their defaults, and the damaged cases with a wrong magic, a zero length
        // or too few bytes are made from it.
        const auto valid = block (xmlDocument ("PARAMETERS", R"(<PARAM id="mix" value="35"/>)"));
        // Any text that is not empty marks a case as one the plug-in must refuse; an empty one
        // marks a block that must load.
        const std::string refused = "refused";
        auto cases = hostileStates();
        cases.push_back ({ "a valid block", valid, "", mix35 });
        cases.push_back ({ "a wrong magic number", withMagic (valid, 0x12345678u), refused.c_str(), defaults });
        cases.push_back ({ "a length of 0", withLength (valid, 0), refused.c_str(), defaults });
        cases.push_back ({ "a 10 MB chunk", block (xmlDocument ("PARAMETERS", R"(<PARAM id="mix" value="35" note=")" + repeated ("a", 10u << 20) + R"("/>)")),
                           refused.c_str(), defaults });
        // All names are built before a pointer to any of them is taken. A growing vector moves its
        // strings, and the c_str() of a short string would then point at freed memory.
        std::vector<std::string> names;
        for (size_t bytes = 0; bytes <= 20; ++bytes)
            names.push_back (std::to_string (bytes) + " bytes");
        // Twenty-one cases, from an empty block to the first 20 bytes of the good one.
        for (size_t bytes = 0; bytes <= 20; ++bytes)
            cases.push_back ({ names[bytes].c_str(), valid.substr (0, bytes), refused.c_str(), defaults });

        int failures = 0;
        for (const auto& state : cases)
        {
            // A new instance for each case, so that nothing a former block loaded can hide or
            // cause a wrong answer.
            freeInstance();
            instantiate (48000.0);
            // The state is saved before and after the restore, and a refused block must leave the
            // two saves equal byte for byte, not merely equal in the six values.
            const auto before = saveBytes();
            const auto status = restoreBytes ({ state.data.begin(), state.data.end() });
            const auto after = saveBytes();
            const bool shouldLoad = std::string (state.problem).empty();
            // Stays empty when all is well. The checks run from the reported status to the saved
            // bytes to the values, and the first that fails gives the text. The last one applies
            // to refused blocks too, and a value missing from the save is NAN, which equals
            // nothing and so fails it.
            std::string verdict;
            if (shouldLoad && status != LV2_STATE_SUCCESS)
                verdict = "reported failure (status " + std::to_string ((int) status) + ") for a block that loads";
            else if (! shouldLoad && status == LV2_STATE_SUCCESS)
                verdict = "reported success for a block it refuses";
            else if (! shouldLoad && after != before)
                verdict = "a refused block changed the state";
            else if (const auto values = savedValues (after); values != state.expected)
                verdict = "values after it are not the table's";
            // The text built inside this call lives until the call ends, so its c_str() is still
            // valid when printf reads it.
            std::printf ("%s %s: %s\n", verdict.empty() ? "ok  " : "FAIL", state.name,
                         verdict.empty() ? (shouldLoad ? "success, loaded" : ("failure (status " + std::to_string ((int) status) + "), nothing changed").c_str()) : verdict.c_str());
            failures += verdict.empty() ? 0 : 1;
        }
        std::printf ("%zu blocks, %d wrong answers\n", cases.size(), failures);
        // Becomes the exit status, so a test needs no look at the printed lines.
        return failures == 0 ? 0 : 1;
    }

    void listPresets() const
    {
        for (const auto& [uri, label] : findPresets())
            std::printf ("%s\t%s\n", uri.c_str(), label.c_str());
    }

    // Runs the whole file through one instance, block by block, then writes the WAV and, if asked,
    // the state. Inputs are passed as pointers into the file's channels and outputs as pointers
    // into channels that grow by a block each time.
    int render()
    {
        // The block size goes to the reader because the loop below reads a full block from any
        // position inside a channel, so the last block must be there in full length.
        auto input = readPlanarWav (options.input, (size_t) options.blockSize);
        // A rate given with --rate changes only what the plug-in is told; the samples are not
        // resampled and the output keeps the file's rate.
        instantiate (options.rateGiven ? options.rate : input.sampleRate);

        const auto numIn = countPorts (Port::Kind::audioIn), numOut = countPorts (Port::Kind::audioOut);
        // Checked up front because runBlock() takes one input pointer for each audio input port
        // without testing the count.
        if (input.channels.size() != numIn)
            throw Failure ("the plug-in has " + std::to_string (numIn) + " audio inputs, the file "
                           + std::to_string (input.channels.size()) + " channels");
        prepareSharing (numIn + numOut);

        Audio output;
        output.sampleRate = input.sampleRate;
        output.frames = input.frames;
        const auto block = (size_t) options.blockSize;
        // Stands in for every input channel once the position has passed the file's end, as it
        // does while a tail is rendered.
        std::vector<float> silence (block, 0.0f);
        std::vector<float*> inputs, outputs (numOut);
        output.channels.resize (numOut);

        // With -t, zeros follow the input until the delayed tail is out; the latency is read
        // after every block, and the last value counts.
        int latency = 0;
        // Position 0 always runs, so even an empty file gets one block and the latency is known
        // before it counts in the condition. With 1000 frames and blocks of 512, two blocks run;
        // with -t and a latency of 100 the end moves to 1100 and a third block follows.
        for (size_t position = 0; position == 0 || position < input.frames + (options.trimLatency ? (size_t) latency : 0); position += block)
        {
            inputs.clear();
            for (auto& channel : input.channels)
                inputs.push_back (position < channel.size() ? channel.data() + position : silence.data());
            for (size_t c = 0; c < numOut; ++c)
            {
                // The resize may move the samples, so the pointer for this block is taken after it
                // and never kept from the block before.
                output.channels[c].resize (position + block);
                outputs[c] = output.channels[c].data() + position;
            }
            // Comes before the --later values, so in the block where both apply the value from the
            // command line stands.
            if (options.realtime)
                moveControls (position / block);
            // Block indexes start at 0, so with 512 frames this takes effect at frame 5120. It is
            // written once and then stays in the port, unless --realtime moves it again; a render
            // of ten blocks or fewer never gets here.
            if (position / block == 10)
                setControls (options.controlsLater);
            runBlock (inputs, outputs, position / block);
            // The plug-in writes its latency as a float while it runs, so it is read after the
            // block and rounded to whole frames. Without a latency port it counts as 0.
            latency = latencyPort >= 0 ? (int) std::lround (ports[(size_t) latencyPort].value) : 0;
        }

        // Tested before the WAV is written, so a render that allocated leaves no new output file
        // behind.
        if (options.realtime)
        {
            if (allocationsInRun > 0)
                throw Failure (std::to_string (allocationsInRun) + " heap allocations inside run()");
            std::fprintf (stderr, "delvox_lv2host: no heap allocation inside run(), every input control moved before each block\n");
        }
        writePlanarWav (options.output, output, options.trimLatency ? (size_t) latency : 0);
        // Writes into the floats the ports are connected to. No run() follows, so the plug-in can
        // see the new values only by reading its ports when it saves.
        setControls (options.controlsBeforeSave);
        if (! options.saveBlock.empty())
            saveBlock (options.saveBlock);
        std::fprintf (stderr, "delvox_lv2host: %zu frames, block %d, latency %d%s\n", input.frames, options.blockSize, latency,
                      options.trimLatency ? " (trimmed)" : "");
        return 0;
    }

private:
    // Every preset related to the plug-in, with its label, as hosts build their preset menus.
    std::vector<std::pair<std::string, std::string>> findPresets() const
    {
        // The label is looked up as an rdfs:label of each preset's own node.
        const Node presetClass (world, LV2_PRESETS__Preset), label (world, LILV_NS_RDFS "label");
        std::vector<std::pair<std::string, std::string>> found;
        auto* presets = lilv_plugin_get_related (plugin, presetClass);
        LILV_FOREACH (nodes, it, presets)
        {
            const auto* preset = lilv_nodes_get (presets, it);
            // A preset's data usually sits in a file of its own that loading the bundles does not
            // read; without this step the label would not be found.
            lilv_world_load_resource (world, preset);
            const Node labelNode (lilv_world_get (world, preset, label, nullptr));
            // A preset without a label stays in the list with an empty one.
            found.emplace_back (lilv_node_as_uri (preset), labelNode.node != nullptr ? lilv_node_as_string (labelNode) : "");
        }
        // The preset nodes belong to this collection, so they are used as plain pointers and their
        // text is copied before it is freed.
        lilv_nodes_free (presets);
        // Sorted by URI first, so the listing does not depend on lilv's order, and of two presets
        // with the same label restorePreset() takes the one whose URI sorts first.
        std::sort (found.begin(), found.end());
        return found;
    }

    // Called by lilv for each port value of a preset, with the Host as its user data. It accepts a
    // float, a double or a 32-bit integer whose size fits its type, and stores it in the port of
    // that symbol.
    static void setPortValue (const char* symbol, void* host, const void* value, uint32_t size, uint32_t type)
    {
        auto& self = *static_cast<Host*> (host);
        float number = NAN;
        // The type ids can be compared because the preset was read with this same URID map.
        if (type == self.urids.map (LV2_ATOM__Float) && size == sizeof (float))
            number = *static_cast<const float*> (value);
        else if (type == self.urids.map (LV2_ATOM__Double) && size == sizeof (double))
            number = (float) *static_cast<const double*> (value);
        else if (type == self.urids.map (LV2_ATOM__Int) && size == sizeof (int32_t))
            number = (float) *static_cast<const int32_t*> (value);
        else
        {
            // This runs as a callback inside lilv, a C library, so it does not throw: it notes the
            // symbol, and restorePreset() fails once lilv has returned.
            self.unreadPresetValue = symbol;
            return;
        }
        // A symbol that matches no input control port is passed over without an error.
        for (auto& port : self.ports)
            if (port.symbol == symbol && port.kind == Port::Kind::controlIn)
                port.value = number;
    }

    // The value is stored as given, without holding it to the port's range, so tests can send nan,
    // inf or values out of bounds. A symbol that names no input control port is a Failure.
    void setControls (const std::vector<std::pair<std::string, float>>& controls)
    {
        for (const auto& [name, value] : controls)
        {
            auto symbol = name;
            // LV2 symbols cannot contain a hyphen, so this replacement never hides a port.
            std::replace (symbol.begin(), symbol.end(), '-', '_');
            const auto port = std::find_if (ports.begin(), ports.end(), [&symbol] (const Port& p)
                                            { return p.symbol == symbol && p.kind == Port::Kind::controlIn; });
            if (port == ports.end())
                throw Failure ("no input control port '" + symbol + "' (see --list)");
            port->value = value;
        }
    }

    // Must be called after the ports are connected and before activation. The first preset whose
    // label matches, without regard to case, is restored.
    void restorePreset (const LV2_Feature* const* features)
    {
        for (const auto& [uri, label] : findPresets())
        {
            if (strcasecmp (label.c_str(), options.preset.c_str()) != 0)
                continue;
            const Node presetNode (world, uri.c_str());
            auto* state = lilv_state_new_from_world (world, &map, presetNode);
            if (state == nullptr)
                throw Failure ("preset <" + uri + "> cannot be read");
            // Port values come back through setPortValue, while other properties go to the
            // instance's own state interface, which may need the same features as at
            // instantiation.
            lilv_state_restore (state, instance, setPortValue, this, 0, features);
            lilv_state_free (state);
            // Looked at only after the state is freed, so the throw leaks nothing.
            if (! unreadPresetValue.empty())
                throw Failure ("the preset's value of '" + unreadPresetValue + "' has a type this host does not read");
            return;
        }
        throw Failure ("the plug-in has no preset labelled '" + options.preset + "' (see --presets)");
    }

    size_t countPorts (Port::Kind kind) const
    {
        return (size_t) std::count_if (ports.begin(), ports.end(), [kind] (const Port& p)
                                       { return p.kind == kind; });
    }

    // Reads the static description of the ports from the plug-in's data, without an instance. It
    // sets each port's kind, range and starting value, and notes which port reports latency and
    // which takes the editor's event.
    void scanPorts()
    {
        const Node input (world, LV2_CORE__InputPort), output (world, LV2_CORE__OutputPort), audio (world, LV2_CORE__AudioPort),
            control (world, LV2_CORE__ControlPort), atom (world, LV2_ATOM__AtomPort), reports (world, LV2_CORE__reportsLatency),
            latency (world, LV2_CORE__latency), designation (world, LV2_CORE__designation), controlDesignation (world, LV2_CORE__control);

        const auto count = lilv_plugin_get_num_ports (plugin);
        std::vector<float> minimums (count), maximums (count), defaults (count);
        // lilv writes NAN for a bound or default that the plug-in does not declare.
        lilv_plugin_get_port_ranges_float (plugin, minimums.data(), maximums.data(), defaults.data());
        ports.resize (count);
        for (uint32_t i = 0; i < count; ++i)
        {
            const auto* lilvPort = lilv_plugin_get_port_by_index (plugin, i);
            auto& port = ports[i];
            // The symbol node belongs to the port and must not be freed, unlike the name below,
            // which is handed over and so goes into a Node.
            port.symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, lilvPort));
            const Node portName (lilv_port_get_name (plugin, lilvPort));
            port.name = portName.node != nullptr ? lilv_node_as_string (portName) : "";
            const bool isInput = lilv_port_is_a (plugin, lilvPort, input), isOutput = lilv_port_is_a (plugin, lilvPort, output);
            const Node portDesignation (lilv_port_get (plugin, lilvPort, designation));

            if (lilv_port_is_a (plugin, lilvPort, audio))
                port.kind = isInput ? Port::Kind::audioIn : Port::Kind::audioOut;
            else if (lilv_port_is_a (plugin, lilvPort, control))
                port.kind = isInput ? Port::Kind::controlIn : Port::Kind::controlOut;
            else if (lilv_port_is_a (plugin, lilvPort, atom))
                port.kind = isInput ? Port::Kind::atomIn : Port::Kind::atomOut;
            // The choices above take whatever is not an input for an output, so a port declared as
            // neither is set back to other here and later connected to null.
            if (! isInput && ! isOutput)
                port.kind = Port::Kind::other;

            if (port.kind == Port::Kind::atomIn)
            {
                const Node supports (world, LV2_ATOM__supports);
                auto* types = lilv_port_get_value (plugin, lilvPort, supports);
                LILV_FOREACH (nodes, it, types)
                {
                    const std::string type = lilv_node_as_uri (lilv_nodes_get (types, it));
                    // Matches the end of the type's URI, so the host needs no knowledge of the
                    // plug-in's own URI. The type must be longer than the suffix, which also keeps
                    // the subtraction from wrapping.
                    if (type.size() > outputWordSuffix.size() && type.compare (type.size() - outputWordSuffix.size(), outputWordSuffix.size(), outputWordSuffix) == 0)
                    {
                        port.takesOutputWord = true;
                        // One id serves the whole host: if several types match, the last one found
                        // is used for the events.
                        outputWordType = urids.map (type.c_str());
                    }
                }
                lilv_nodes_free (types);
            }
            port.minimum = minimums[i];
            port.maximum = maximums[i];
            // A missing default becomes 0, so a control never starts at NAN. Other kinds of port
            // start at 0 too.
            port.value = port.kind == Port::Kind::controlIn && ! std::isnan (defaults[i]) ? defaults[i] : 0.0f;
            // LV2 has two ways to mark a latency output, a port property and a designation, and
            // either is enough. If several ports are marked, the last one is read.
            if (port.kind == Port::Kind::controlOut
                && (lilv_port_has_property (plugin, lilvPort, reports) || (portDesignation.node != nullptr && lilv_node_equals (portDesignation, latency))))
            {
                port.reportsLatency = true;
                latencyPort = (int) i;
            }
        }
    }

    // Makes, connects and activates the instance. The order matters: options and features first,
    // then the ports, then state and control values, and activation last, so that the plug-in
    // becomes active with its final settings.
    void instantiate (double sampleRate)
    {
        // The options hand the plug-in pointers, not values, so the rate and block length are kept
        // in members that outlive this call.
        rate = (float) sampleRate;
        blockLength = options.blockSize;
        const auto intType = urids.map (LV2_ATOM__Int), floatType = urids.map (LV2_ATOM__Float);
        // One size fits all the options here, since an int32_t and a float both take four bytes.
        const auto option = [this] (const char* key, LV2_URID type, const void* value)
        { return LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, urids.map (key), sizeof (int32_t), type, value }; };
        // Minimum, maximum and nominal length are all the -b value because each run() gets exactly
        // that many frames. The entry of zeros ends the list.
        lv2Options = { option (LV2_BUF_SIZE__minBlockLength, intType, &blockLength),
                       option (LV2_BUF_SIZE__maxBlockLength, intType, &blockLength),
                       option (LV2_BUF_SIZE__nominalBlockLength, intType, &blockLength),
                       option (LV2_BUF_SIZE__sequenceSize, intType, &atomCapacity),
                       option (LV2_PARAMETERS__sampleRate, floatType, &rate),
                       LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        // Set after the list is filled, because assigning to the vector can move its storage.
        optionsFeature.data = lv2Options.data();

        const LV2_Feature* const features[] = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, &fixedFeature, nullptr };
        // A plug-in must not be instantiated without a feature it requires, so a missing one is
        // reported here by its URI.
        auto* required = lilv_plugin_get_required_features (plugin);
        LILV_FOREACH (nodes, it, required)
        {
            const std::string uri = lilv_node_as_uri (lilv_nodes_get (required, it));
            // Leaves out the last element, the null that ends the list, as its URI would be read
            // otherwise.
            if (std::none_of (std::begin (features), std::end (features) - 1, [&] (const LV2_Feature* f)
                              { return uri == f->URI; }))
            {
                lilv_nodes_free (required);
                throw Failure ("the plug-in requires a feature this host lacks: " + uri);
            }
        }
        lilv_nodes_free (required);

        instance = lilv_plugin_instantiate (plugin, sampleRate, features);
        if (instance == nullptr)
            throw Failure ("the plug-in did not instantiate at a rate of " + std::to_string (sampleRate) + " Hz");

        // Sized once before any address is taken from it. Audio ports are not connected in this
        // loop, since runBlock() gives them new buffers for each block.
        atomBuffers.resize (ports.size());
        for (size_t i = 0; i < ports.size(); ++i)
        {
            auto& port = ports[i];
            if (port.kind == Port::Kind::controlIn || port.kind == Port::Kind::controlOut)
                lilv_instance_connect_port (instance, (uint32_t) i, &port.value);
            else if (port.kind == Port::Kind::atomIn || port.kind == Port::Kind::atomOut)
            {
                // 65536 bytes make 8192 words of 64 bits; that element type gives the buffer the
                // 8-byte alignment atoms need.
                atomBuffers[i].assign ((size_t) atomCapacity / sizeof (uint64_t), 0);
                lilv_instance_connect_port (instance, (uint32_t) i, atomBuffers[i].data());
            }
            else if (port.kind == Port::Kind::other)
                lilv_instance_connect_port (instance, (uint32_t) i, nullptr);
        }
        // The preset goes first so that values given with -p override its port values; a state
        // block is restored last.
        if (! options.preset.empty())
            restorePreset (features);
        setControls (options.controls);
        if (! options.loadBlock.empty())
            loadBlock (options.loadBlock);
        lilv_instance_activate (instance);
    }

    // Every input control port to another value in its range (a toggle every few blocks).
    void moveControls (size_t blockIndex)
    {
        for (size_t i = 0; i < ports.size(); ++i)
        {
            auto& port = ports[i];
            // A port without both bounds is left alone, as there is no range to move it in.
            if (port.kind != Port::Kind::controlIn || std::isnan (port.minimum) || std::isnan (port.maximum))
                continue;
            // A fraction from 0 up to 1 that differs by port and steps by 0.37 a block. Block 1
            // and port 3 give 0.37 + 0.39 = 0.76, which is 76 in a range of 0 to 100.
            const auto phase = std::fmod (0.37 * (double) blockIndex + 0.13 * (double) i, 1.0);
            // A range of 1 or less is treated as a switch that changes every five blocks: port 4
            // is at its maximum in blocks 0 to 4 and at its minimum in blocks 5 to 9. Neighbouring
            // ports are in opposite positions.
            if (port.maximum - port.minimum <= 1.0f)
                port.value = (blockIndex / 5 + i) % 2 == 0 ? port.maximum : port.minimum;
            else
                port.value = port.minimum + (float) phase * (port.maximum - port.minimum);
        }
    }

    // A port's event sequence for a block: empty, or with the editor's word on the output on the
    // port that takes it (--output-word in the first block; with --realtime a word and none in turn).
    void writeInputEvents (std::vector<uint64_t>& buffer, const Port& port, size_t blockIndex)
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &map);
        // The forge starts again at the front of the buffer, so the events of the block before are
        // overwritten and not sent twice.
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (buffer.data()), buffer.size() * sizeof (uint64_t));
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        if (port.takesOutputWord)
        {
            std::string word;
            // In block 0 the word from the command line takes precedence over the one --realtime
            // would send.
            if (blockIndex == 0 && ! options.outputWord.empty())
                word = options.outputWord;
            else if (options.realtime && blockIndex % 3 != 2)
                word = blockIndex % 3 == 0 ? std::to_string (ports[0].value) + ":-7.5" : "none";
            if (! word.empty())
            {
                lv2_atom_forge_frame_time (&forge, 0);
                // "none" is sent as an event of the same type with an empty body, which differs
                // from sending no event.
                if (word == "none")
                    lv2_atom_forge_atom (&forge, 0, outputWordType);
                else
                {
                    // A word without a colon is found only here, while the first block's events
                    // are written, and only if a port takes the event.
                    const auto colon = word.find (':');
                    if (colon == std::string::npos)
                        throw Failure ("expected --output-word DRIVE:DB or none, got '" + word + "'");
                    const delvox::lv2::OutputByHand body { parseNumber (word.substr (0, colon)), parseNumber (word.substr (colon + 1)) };
                    // The header announces the body's size, then the body follows;
                    // lv2_atom_forge_write also pads it to the 8 bytes on which the next atom must
                    // start.
                    lv2_atom_forge_atom (&forge, sizeof body, outputWordType);
                    lv2_atom_forge_write (&forge, &body, sizeof body);
                }
            }
        }
        lv2_atom_forge_pop (&forge, &sequence);
    }

    // The plug-in's state through its state interface: one property, kept here as it was stored.
    struct StoredProperty
    {
        uint32_t key = 0, type = 0;
        std::vector<char> value;
    };

    // Asks the live instance, so it may be called only between instantiate() and freeInstance(). A
    // plug-in without the interface is a Failure and never a null for the callers to test.
    const LV2_State_Interface& stateInterface() const
    {
        const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
        if (state == nullptr)
            throw Failure ("the plug-in has no state interface");
        return *state;
    }

    void loadBlock (const std::string& path)
    {
        std::ifstream file (path, std::ios::binary);
        std::vector<char> bytes { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
        // A file that did not open has its fail bit set without end of file, and stops here. An
        // empty file passes and reaches the plug-in as a block of 0 bytes.
        if (! file.good() && ! file.eof())
            throw Failure ("cannot read " + path);
        if (const auto status = restoreBytes (std::move (bytes)); status != LV2_STATE_SUCCESS)
            throw Failure ("the plug-in did not restore the block (status " + std::to_string ((int) status) + ")");
    }

    // Returns the plug-in's status and does not throw on a refusal, because restoreTable() expects
    // refusals; loadBlock() turns them into a Failure.
    LV2_State_Status restoreBytes (std::vector<char> bytes)
    {
        StoredProperty block { 0, urids.map (LV2_ATOM__Chunk), std::move (bytes) };
        // Captures nothing, so that it converts to the plain function pointer LV2 expects; the
        // block arrives through the handle. The key asked for is ignored: whatever the plug-in
        // looks up, it gets this one chunk.
        const auto retrieve = [] (LV2_State_Handle handle, uint32_t, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
        {
            const auto& stored = *static_cast<const StoredProperty*> (handle);
            *size = stored.value.size();
            *type = stored.type;
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            // Points into the local block, which lives until restore() has returned.
            return stored.value.data();
        };
        return stateInterface().restore (lilv_instance_get_handle (instance), retrieve, &block, 0, nullptr);
    }

    void saveBlock (const std::string& path)
    {
        // Saved before the file is opened, so a plug-in that fails to save does not leave an
        // existing file emptied.
        const auto bytes = saveBytes();
        std::ofstream file (path, std::ios::binary);
        file.write (bytes.data(), (std::streamsize) bytes.size());
        if (! file.good())
            throw Failure ("cannot write " + path);
    }

    // The six values of a saved block, in port order, read from its text.
    static std::array<float, 6> savedValues (const std::vector<char>& bytes)
    {
        // Built from the whole range, zero bytes included, so binary bytes ahead of the text do
        // not cut it short.
        const std::string text (bytes.begin(), bytes.end());
        std::array<float, 6> values {};
        // This order is shared with the expected arrays in restoreTable(), which are compared
        // position by position.
        const char* const ids[] = { "PRE-GAIN", "POST-GAIN", "hi-cut", "low-cut", "mix", "link" };
        for (size_t i = 0; i < values.size(); ++i)
        {
            // Finds the value only where it directly follows the id. In id="mix" value="35" the
            // number starts after the second opening quote, and strtof stops at the closing one,
            // giving 35. An id that is missing gives NAN.
            const auto key = std::string ("id=\"") + ids[i] + "\" value=\"";
            const auto at = text.find (key);
            values[i] = at == std::string::npos ? NAN : std::strtof (text.c_str() + at + key.size(), nullptr);
        }
        return values;
    }

    std::vector<char> saveBytes()
    {
        std::vector<StoredProperty> stored;
        // Copies the bytes, since the plug-in's pointer need not stay valid after the call.
        const auto store = [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t) -> LV2_State_Status
        {
            const auto* bytes = static_cast<const char*> (value);
            static_cast<std::vector<StoredProperty>*> (handle)->push_back ({ key, type, { bytes, bytes + size } });
            return LV2_STATE_SUCCESS;
        };
        if (const auto status = stateInterface().save (lilv_instance_get_handle (instance), store, &stored, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr); status != LV2_STATE_SUCCESS)
            throw Failure ("the plug-in did not save its state (status " + std::to_string ((int) status) + ")");
        // The block files and the table both deal in a single chunk, so more properties, none, or
        // another type are refused and not partly kept.
        if (stored.size() != 1 || stored[0].type != urids.map (LV2_ATOM__Chunk))
            throw Failure ("the plug-in saved " + std::to_string (stored.size()) + " properties, not one chunk");
        return stored[0].value;
    }

    // The buffers the audio ports share (--share): one per letter, a block long.
    void prepareSharing (size_t audioPorts)
    {
        if (options.share.empty())
            return;
        // Checked before the first block, as runBlock() looks up a letter by audio port number.
        if (options.share.size() != audioPorts)
            throw Failure ("--share needs one letter for each of the " + std::to_string (audioPorts) + " audio ports");
        // A repeated letter names the same map entry, so ABAB makes two buffers and AAAA one.
        for (const auto letter : options.share)
            shared[letter].assign ((size_t) options.blockSize, 0.0f);
    }

    // Connects and fills everything for one block, runs it, and collects shared outputs and the
    // allocation count. All host work that may allocate, such as mapping URIs or writing events,
    // has to stay outside the counted section.
    void runBlock (const std::vector<float*>& inputs, const std::vector<float*>& outputs, size_t blockIndex)
    {
        const auto bytes = (size_t) options.blockSize * sizeof (float);
        // Counts audio ports with the inputs first: with two inputs, the second output is number 3
        // and uses the fourth letter.
        const auto sharedBuffer = [this] (size_t audioPort)
        { return shared.at (options.share[audioPort]).data(); };
        // The audio pointers are numbered among ports of their own direction, while i runs over
        // ports of every kind, so two separate counters are needed.
        size_t nextIn = 0, nextOut = 0;
        for (size_t i = 0; i < ports.size(); ++i)
        {
            switch (ports[i].kind)
            {
                // Connected anew for each block, because the pointers move on through the file.
                case Port::Kind::audioIn:
                    if (options.share.empty())
                        lilv_instance_connect_port (instance, (uint32_t) i, inputs[nextIn]);
                    else
                    {
                        std::memcpy (sharedBuffer (nextIn), inputs[nextIn], bytes);
                        lilv_instance_connect_port (instance, (uint32_t) i, sharedBuffer (nextIn));
                    }
                    ++nextIn;
                    break;
                case Port::Kind::audioOut:
                    lilv_instance_connect_port (instance, (uint32_t) i, options.share.empty() ? outputs[nextOut] : sharedBuffer (inputs.size() + nextOut));
                    ++nextOut;
                    break;
                case Port::Kind::atomIn:
                    writeInputEvents (atomBuffers[i], ports[i], blockIndex);
                    break;
                case Port::Kind::atomOut:
                {
                    // Before run() an atom output must state its free space: 65536 bytes less the
                    // 8 of the header, so 65528, under the type Chunk. The plug-in writes its own
                    // header over this, so it is set again for each block.
                    auto* atom = reinterpret_cast<LV2_Atom*> (atomBuffers[i].data());
                    atom->size = (uint32_t) (atomBuffers[i].size() * sizeof (uint64_t) - sizeof (LV2_Atom));
                    atom->type = urids.map (LV2_ATOM__Chunk);
                    break;
                }
                case Port::Kind::controlIn:
                case Port::Kind::controlOut:
                case Port::Kind::other:
                    break;
            }
        }
        countingAllocations = options.realtime;
        lilv_instance_run (instance, (uint32_t) options.blockSize);
        countingAllocations = false;
        // Copied only after run() has ended, so outputs that share a letter both receive what was
        // left in the buffer last.
        if (! options.share.empty())
            for (size_t c = 0; c < outputs.size(); ++c)
                std::memcpy (outputs[c], sharedBuffer (inputs.size() + c), bytes);
        allocationsInRun += countedAllocations;
        countedAllocations = 0;
    }

    // A reference, so the Options must outlive the Host; main declares them first.
    const Options& options;
    LilvWorld* world;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    // Its size must not change once an instance exists, because the plug-in holds pointers to the
    // values inside.
    std::vector<Port> ports;
    std::vector<std::vector<uint64_t>> atomBuffers;
    // An index into ports, or -1 when the plug-in reports no latency.
    int latencyPort = -1;
    // The symbol of a preset value whose type could not be read; empty while there is none.
    std::string unreadPresetValue;
    long allocationsInRun = 0;
    std::map<char, std::vector<float>> shared;
    const std::string outputWordSuffix = "#OutputByHand";
    LV2_URID outputWordType = 0;

    UridMap urids;
    // The map and unmap structs point at urids in this same object, and the features below point
    // at them in turn.
    LV2_URID_Map map { &urids, UridMap::mapCallback };
    LV2_URID_Unmap unmap { &urids, UridMap::unmapCallback };
    int32_t blockLength = 0, atomCapacity = 65536;
    float rate = 0.0f;
    std::vector<LV2_Options_Option> lv2Options;
    // The two block-length features carry no data; their presence is a promise about run(), which
    // holds because runBlock() always passes the -b length.
    LV2_Feature mapFeature { LV2_URID__map, &map }, unmapFeature { LV2_URID__unmap, &unmap }, optionsFeature { LV2_OPTIONS__options, nullptr },
        boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr }, fixedFeature { LV2_BUF_SIZE__fixedBlockLength, nullptr };
};
} // namespace

// Returns 0 for success and 1 for any exception, bad arguments included; --restore-table returns 1
// as well when an answer was wrong.
int main (int argc, char** argv)
{
    try
    {
        const auto options = parseArguments (argc, argv);
        // Declared after the options it refers to, so it is destroyed before them.
        Host host (options);
        if (options.list)
        {
            host.list();
            return 0;
        }
        if (options.listPresets)
        {
            host.listPresets();
            return 0;
        }
        if (options.restoreTable)
            return host.restoreTable();
        return host.render();
    }
    catch (const std::exception& failure)
    {
        std::fprintf (stderr, "delvox_lv2host: %s\n", failure.what());
        return 1;
    }
}
