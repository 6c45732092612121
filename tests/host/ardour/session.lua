-- Headless Ardour 7 session that renders a WAV file through one plug-in.
-- usage: ardour7-lua session.lua SESSION_DIR PLUGIN IN.wav OUT.wav SIDECHAIN.wav|- [param=value ...]
--   param: the parameter's label or control index; value as the host takes it
--   (normalised 0..1 for VST 3 parameters).
-- env: VST3_PATH (folder holding the scanned bundle), HOME with the float export
--      preset installed, PLUGIN_TYPE (VST3 by default).
--
-- There is no Lua call to import audio, so the session first records a short
-- placeholder take on each track from the dummy backend, then swaps the take's
-- files for the input and rewrites the lengths in the session file.
local sdir, plugname, inwav, outwav, scwav = arg[1], arg[2], arg[3], arg[4], arg[5]
assert(sdir and plugname and inwav and outwav and scwav, "usage: session.lua DIR PLUGIN IN OUT SC|- [p=v ...]")
local sname = sdir:match("([^/]+)/*$")
local PRESET = "3f6b2a10-52c4-4e0b-9a7e-2d1c5b7e9f02" -- our float, no-dither WAV preset
local RATE = 48000
local TICKS_PER_SECOND = 282240000 -- Ardour 7's superclock
local ptype = ARDOUR.PluginType[os.getenv("PLUGIN_TYPE") or "VST3"]
local withSidechain = scwav ~= "-"

-- Ardour's Lua bindings let the collector free session objects (export
-- channels, tracks) at moments Ardour does not expect; collect only where the
-- script says so, and leave the final teardown to the session runner.
collectgarbage("stop")

local function sh(cmd) assert(os.execute(cmd), "command failed: " .. cmd) end
local function readcmd(cmd) local f = io.popen(cmd); local r = f:read("*a"); f:close(); return r end
local function q(s) return "'" .. s:gsub("'", "'\\''") .. "'" end

-- 1) one stereo track for the voice (and one for the side-chain), a placeholder take each
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_device_name("Silence")
local s = create_session(sdir, sname, RATE)
assert(s, "create_session failed")
local function newTrack(name)
  return s:new_audio_track(2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
end
local tracks = { newTrack("In") }
if withSidechain then tracks[2] = newTrack("Side") end
for _, t in ipairs(tracks) do t:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup) end
-- On a loaded machine the transport can take a while to start and stop:
-- wait for it rather than for a fixed time.
local function waitFor(cond, seconds)
  for _ = 1, seconds * 10 do
    if cond() then return true end
    ARDOUR.LuaAPI.usleep(100000)
  end
  return cond()
end
s:maybe_enable_record(false)
s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
assert(waitFor(function() return s:transport_rolling() end, 20), "transport did not start")
sleep(1)
s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
assert(waitFor(function() return not s:transport_rolling() end, 20), "transport did not stop")
waitFor(function()
  for _, t in ipairs(tracks) do if t:playlist():n_regions() ~= 1 then return false end end
  return true
end, 20)
s:disable_record(false, false)
for _, t in ipairs(tracks) do
  t:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
  assert(t:playlist():n_regions() == 1, "placeholder take was not recorded on " .. t:name())
end
s:save_state("", false, false, false, false, false)
-- Lua must drop its references to the session's objects before the session
-- goes: a track collected after close_session is a use-after-free in Ardour.
tracks = nil
s = nil
collectgarbage()
close_session()

-- 2) the takes become the input files (48 kHz 32-bit float, one mono file per channel)
local afdir = sdir .. "/interchange/" .. sname .. "/audiofiles/"
local xmlf = sdir .. "/" .. sname .. ".ardour"
local function replaceTake(track, wav)
  local nch = tonumber(readcmd("soxi -c " .. q(wav)))
  local right = (nch >= 2) and 2 or 1
  sh(string.format("sox %s -b 32 -e floating-point %s rate -v %d remix 1", q(wav), q(afdir .. "Take1_" .. track .. "-1%L.wav"), RATE))
  sh(string.format("sox %s -b 32 -e floating-point %s rate -v %d remix %d", q(wav), q(afdir .. "Take1_" .. track .. "-1%R.wav"), RATE, right))
  return tonumber(readcmd("soxi -s " .. q(afdir .. "Take1_" .. track .. "-1%L.wav")))
end
local nsamp = replaceTake("In", inwav)
if withSidechain then
  local scsamp = replaceTake("Side", scwav)
  assert(scsamp == nsamp, "side-chain and input lengths differ")
end
local f = io.open(xmlf); local xml = f:read("*a"); f:close()
local oldlen = xml:match('<Location[^>]-name="session" start="a0" end="a(%d+)"')
assert(oldlen, "session range not found")
xml = xml:gsub("a" .. oldlen, "a" .. tostring(nsamp * (TICKS_PER_SECOND // RATE)))
f = io.open(xmlf, "w"); f:write(xml); f:close()
os.execute("rm -f " .. q(sdir .. "/peaks") .. "/*")
print("input samples", nsamp)

-- 3) reopen, insert the plug-in, connect the side-chain, set parameters, export, save
s = load_session(sdir, sname)
assert(s, "load_session failed")
local t = s:route_by_name("In"):to_track()
local proc = ARDOUR.LuaAPI.new_plugin(s, plugname, ptype, "")
assert(not proc:isnil(), "plug-in '" .. plugname .. "' not found (scanned? VST3_PATH set?)")
assert(t:add_processor_by_index(proc, 0, nil, true) == 0, "add_processor failed")
local plug = proc:to_insert():plugin(0)
print("plugin", plug:name(), plug:unique_id(), plug:maker())

if withSidechain then
  local side = s:route_by_name("Side")
  assert(t:add_sidechain(proc), "add_sidechain failed")
  local scio = proc:to_insert():sidechain_input()
  assert(not scio:isnil(), "no side-chain input")
  -- The side track feeds only the plug-in's side-chain, not the master bus.
  side:output():disconnect_all(nil)
  local n = scio:n_ports():n_audio()
  print("sidechain ports", n)
  for c = 0, n - 1 do
    local src = side:output():audio(math.min(c, 1)):name()
    assert(scio:audio(c):connect(src) == 0, "side-chain connect failed")
  end
end

local byname = {}
for j = 0, plug:parameter_count() - 1 do
  local ctl = plug:nth_parameter(j, false)
  if plug:parameter_is_input(ctl) then byname[plug:parameter_label(ctl)] = ctl end
end
for i = 6, #arg do
  local k, v = arg[i]:match("^([^=]+)=(.+)$")
  local ctl = byname[k] or tonumber(k)
  assert(ctl, "unknown parameter " .. tostring(k))
  assert(ARDOUR.LuaAPI.set_processor_param(proc, ctl, tonumber(v)), "set failed: " .. arg[i])
end
for lbl, ctl in pairs(byname) do print("param", ctl, lbl, (ARDOUR.LuaAPI.get_processor_param(proc, ctl, false))) end

-- Saved before the export: saving after it crashed Ardour now and then.
s:save_state("", false, false, false, false, false)
print("saved", xmlf)

local odir, oname = outwav:match("^(.*)/([^/]+)%.wav$")
local ex = s:simple_export()
ex:set_folder(odir); ex:set_name(oname); ex:set_range(0, nsamp)
assert(ex:set_preset(PRESET), "export preset not found")
assert(ex:check_outputs(), "no master outputs to export")
assert(ex:run_export(), "export failed")
print("wrote", odir .. "/" .. oname .. ".wav")
-- The last line: everything is saved and exported.
print("done")

-- Everything is written: leave without tearing the session down from Lua.
-- Ardour 7 can free its export channels twice when the script's state is
-- closed after an export, which would turn a finished run into a crash.
-- The engine is stopped first: exit() destroys Ardour's static objects while
-- a running engine's process thread still reads them (the tempo map, in the
-- plug-in's run), and that is a crash too, with or without our plug-in.
io.stdout:flush()
AudioEngine:stop(false)
os.exit(0, false)
