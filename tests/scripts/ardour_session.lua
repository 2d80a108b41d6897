-- Run by ardour_test.sh in ardour7-lua (Ardour's headless Lua session tool, dummy back-end):
--   ardour7-lua ardour_session.lua DIR URI LEFT.wav RIGHT.wav FRAMES SEGMENT DRIVE...
-- makes the session DIR (48 kHz) with a stereo track playing LEFT and RIGHT (FRAMES long, the
-- session range) through Delvox (URI), and saves three snapshots of it for ardour7-export:
--   automation  PRE_GAIN automated in steps, DRIVE values one SEGMENT (frames) each, 20 ms ramps
--   bypassed    Ardour's bypass of the plug-in, drive 11
--   mix0        the plug-in at mix 0, drive 11
-- On the way it prints what Ardour reports of both plug-ins, one line each, for the test to check.
local dir, uri, left, right = arg[1], arg[2], arg[3], arg[4]
local frames, segment = tonumber(arg[5]), tonumber(arg[6])
local drives = {}
for i = 7, #arg do drives[#drives + 1] = tonumber(arg[i]) end
local rate = 48000

local function read(path)
    local file = assert(io.open(path, "rb"))
    local data = file:read("a")
    file:close()
    return data
end

local function write(path, data)
    local file = assert(io.open(path, "wb"))
    file:write(data)
    file:close()
end

-- insert(track, uri): the plug-in at the top of the track's processors.
local function insert(track, plugin_uri)
    local processor = ARDOUR.LuaAPI.new_plugin(Session, plugin_uri, ARDOUR.PluginType.LV2, "")
    assert(not processor:isnil(), "Ardour cannot instantiate " .. plugin_uri)
    assert(track:add_processor_by_index(processor, 0, nil, true) == 0, "Ardour cannot insert " .. plugin_uri)
    local plugin = processor:to_insert():plugin(0)
    print(string.format("inserted: %s | %d ports | latency %d", plugin:name(), plugin:parameter_count(),
        processor:to_insert():signal_latency()))
    return processor
end

assert(create_session(dir, "delvox", rate), "no session")
for info in ARDOUR.LuaAPI.list_plugins():iter() do
    if info.unique_id == uri or info.unique_id == uri .. "-mono" then
        local presets = 0
        for _ in info:get_presets(false):iter() do presets = presets + 1 end
        print(string.format("listed: %s | %s | %s | %d in %d out | %d presets", info.name, info.unique_id,
            info.category, info.n_inputs:n_audio(), info.n_outputs:n_audio(), presets))
    end
end

-- Ardour's Lua cannot import a file: the track gets a take of the signal's length by bouncing its
-- empty playlist, and the take's files (one per channel) are replaced by the signal's channels
-- once the session is closed. Region fades would shape the take's ends.
local track = Session:new_audio_track(2, 2, nil, 1, "Delvox", ARDOUR.PresentationInfo.max_order,
    ARDOUR.TrackMode.Normal, true):front()
local take = track:bounce_range(0, frames, ARDOUR.InterThreadInfo(), track:main_outs(), false, "", false)
track:playlist():add_region(take, Temporal.timepos_t(0), 1, false)
local take_files = { take:source(0):to_filesource():path(), take:source(1):to_filesource():path() }
Session:cfg():set_use_region_fades(false)
-- Nor can it set the session range, which ardour7-export exports: a range marker over the take
-- becomes the session range in the saved file.
Session:locations():add_range(Temporal.timepos_t(0), Temporal.timepos_t(frames))
Session:save_state("")

-- The mono variant on a mono track, which is not saved.
local mono = Session:new_audio_track(1, 2, nil, 1, "Mono", ARDOUR.PresentationInfo.max_order,
    ARDOUR.TrackMode.Normal, true):front()
insert(mono, uri .. "-mono")
close_session()

write(take_files[1], read(left))
write(take_files[2], read(right))
local state = dir .. "/delvox.ardour"
local xml, ranges = read(state):gsub('flags="IsRangeMarker"', 'flags="IsSessionRange"')
assert(ranges == 1, "no range marker in the saved session")
write(state, xml)

assert(load_session(dir, "delvox"), "the session does not load again")
assert(Session:current_end_sample() == frames, "session range " .. Session:current_end_sample())
track = Session:route_by_name("Delvox"):to_track()
local processor = insert(track, uri)
local plugin_insert = processor:to_insert()

local drive = plugin_insert:to_automatable():automation_control(
    Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, 0), false)
local list = drive:alist()
local ramp = rate // 100
for i, value in ipairs(drives) do
    local from, to = (i - 1) * segment, i * segment
    list:add(Temporal.timepos_t(i == 1 and from or from + ramp), value, false, true)
    list:add(Temporal.timepos_t(i == #drives and to or to - ramp), value, false, true)
end
drive:set_automation_state(ARDOUR.AutoState.Play)
Session:save_state("automation")

-- Bypassed and at mix 0 with the drive at its top, where the processed sound is furthest from the input.
drive:set_automation_state(ARDOUR.AutoState.Off)
ARDOUR.LuaAPI.set_processor_param(processor, 0, 11)
plugin_insert:enable(false)
print(string.format("bypassed: enabled = %g, plug-in %s", ARDOUR.LuaAPI.get_processor_param(processor, 6),
    plugin_insert:active() and "running" or "not running"))
Session:save_state("bypassed")

plugin_insert:enable(true)
ARDOUR.LuaAPI.set_processor_param(processor, 4, 0)
Session:save_state("mix0")
close_session()
