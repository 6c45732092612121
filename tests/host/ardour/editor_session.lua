-- Headless Ardour 7 session with the plug-in on one track, for opening its
-- editor in Ardour's GUI afterwards.
-- usage: ardour7-lua editor_session.lua SESSION_DIR PLUGIN
-- prints "route <id> processor <id>" (the ids Ardour's window state uses).
local sdir, plugname = arg[1], arg[2]
assert(sdir and plugname, "usage: editor_session.lua DIR PLUGIN")
local sname = sdir:match("([^/]+)/*$")
-- As in session.lua: no collection while session objects are alive.
collectgarbage("stop")
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_device_name("Silence")
local s = create_session(sdir, sname, 48000)
assert(s, "create_session failed")
local t = s:new_audio_track(2, 2, nil, 1, "Voice", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
local proc = ARDOUR.LuaAPI.new_plugin(s, plugname, ARDOUR.PluginType.VST3, "")
assert(not proc:isnil(), "plug-in not found: " .. plugname)
assert(t:add_processor_by_index(proc, 0, nil, true) == 0, "adding the plug-in failed")
s:save_state("", false, false, false, false, false)
print("route " .. t:to_stateful():id():to_s() .. " processor " .. proc:to_stateful():id():to_s())
close_session()
-- The engine stops before Ardour leaves, so that no process thread runs
-- while its static objects are destroyed (see session.lua).
AudioEngine:stop(false)
