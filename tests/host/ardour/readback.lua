-- Reopens a saved session and prints every input parameter of each plug-in:
-- "param <control> <label> <value>"; plug-ins that could not be found are
-- listed as "UNKNOWN <name>".
-- usage: ardour7-lua readback.lua SESSION_DIR
local sdir = arg[1]
local sname = sdir:match("([^/]+)/*$")
collectgarbage("stop") -- see session.lua
AudioEngine:set_backend("None (Dummy)", "", "")
local s = load_session(sdir, sname)
assert(s, "load_session failed")
for r in s:get_routes():iter() do
  local i = 0
  while true do
    local proc = r:nth_plugin(i)
    if proc:isnil() then break end
    local plug = proc:to_insert():plugin(0)
    print("route", r:name(), "plugin", i, plug:name(), plug:unique_id())
    for j = 0, plug:parameter_count() - 1 do
      local ctl = plug:nth_parameter(j, false)
      if plug:parameter_is_input(ctl) then
        print("param", ctl, plug:parameter_label(ctl), (ARDOUR.LuaAPI.get_processor_param(proc, ctl, false)))
      end
    end
    i = i + 1
  end
end
for p in s:unknown_processors():iter() do print("UNKNOWN", p) end
-- The last line: every plug-in and parameter is listed.
print("done")

io.stdout:flush()
AudioEngine:stop(false) -- see session.lua
os.exit(0, false)
