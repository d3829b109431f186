-- Run by ardour7-lua: makes a session with one stereo track that carries the
-- plug-in, sets its parameters through Ardour and saves the session at once,
-- without letting the engine run in between.
--
--   ardour7-lua ardour_session.lua SESSION_DIR NAME PLUGIN [INDEX=VALUE ...]
--
-- PLUGIN is a VST2 plug-in's name, or FORMAT:ID for another format, as in
-- LV2:urn:quorrel:lumeno:edition1 or VST3:<class id> (FORMAT names an
-- ARDOUR.PluginType).
--
-- Prints what Ardour's plug-in cache and the instance report, one fact a
-- line, for the caller to check:
--   cached <name>|<creator>|<unique id>|<audio in>|<audio out>|<path>
--   instance <name>|<maker>|<unique id>|<parameter count>
--   set <index>|<value read back through Ardour>
--   saved
-- Anything that goes wrong ends the script with an "error: ..." line.

local dir, name, plugin_name = arg[1], arg[2], arg[3]
local function fail (why) print ("error: " .. why) os.exit (1) end
if not (dir and name and plugin_name) then fail ("usage: SESSION_DIR NAME PLUGIN [INDEX=VALUE ...]") end
local format, id = plugin_name:match ("^(%u[%u%d]*):(.+)$")
local plugin_type = ARDOUR.PluginType[format or "LXVST"]
if not plugin_type then fail ("no plug-in format " .. format) end
plugin_name = id or plugin_name

local settings = {}
for i = 4, #arg do
  local index, value = arg[i]:match ("^(%d+)=([-+%d.eE]+)$")
  if not index or not tonumber (value) then fail ("not INDEX=VALUE: " .. arg[i]) end
  settings[#settings + 1] = { index = tonumber (index), value = tonumber (value) }
end

if not create_session (dir, name, 44100) then fail ("could not create the session in " .. dir) end

-- The plug-in list is read only once a session exists.
for p in ARDOUR.LuaAPI.list_plugins ():iter () do
  if p.type == plugin_type then
    print (string.format ("cached %s|%s|%s|%d|%d|%s", p.name, p.creator, p.unique_id,
                          p.n_inputs:n_audio (), p.n_outputs:n_audio (), p.path))
  end
end

local tracks = Session:new_audio_track (2, 2, nil, 1, "Lumeno test", ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, true)
if tracks:size () ~= 1 then fail ("no stereo track") end
local track = tracks:front ()

-- Ardour connects a new track to the master bus from a thread of its own,
-- which may not have run by the time the session is saved: connect here.
local out, master_in = track:output (), Session:master_out ():input ()
for c = 0, 1 do
  local port, bus = out:nth (c), master_in:nth (c):name ()
  if port:connect (bus) ~= 0 or not port:connected_to (bus) then
    fail (string.format ("could not connect %s to %s", port:name (), bus))
  end
end

local proc = ARDOUR.LuaAPI.new_plugin (Session, plugin_name, plugin_type, "")
if proc:isnil () then fail ("Ardour could not instantiate " .. plugin_name) end
-- Before the fader, as a user inserts an effect.
if track:add_processor_by_index (proc, 0, nil, true) ~= 0 then fail ("the track refused the plug-in") end

local plugin = proc:to_insert ():plugin (0)
local count = plugin:parameter_count ()
print (string.format ("instance %s|%s|%s|%d", plugin:name (), plugin:maker (), plugin:unique_id (), count))

for _, s in ipairs (settings) do
  -- Ardour itself crashes on an index past the end: check first.
  if s.index >= count then fail (string.format ("parameter %d: the plug-in has %d", s.index, count)) end
  if not ARDOUR.LuaAPI.set_processor_param (proc, s.index, s.value) then
    fail (string.format ("Ardour refused parameter %d", s.index))
  end
  local read = ARDOUR.LuaAPI.get_processor_param (proc, s.index)
  print (string.format ("set %d|%.9g", s.index, read))
end

Session:save_state ("", false, false, false)
print ("saved")
close_session ()
