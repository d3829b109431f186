-- Run by ardour7-lua: makes a session with one stereo track that carries the
-- VST3 plug-in, sets its parameters through Ardour and saves the session at
-- once, without letting the engine run in between.
--
--   ardour7-lua ardour_vst3_session.lua SESSION_DIR NAME CLASS_ID [INDEX=VALUE ...]
--
-- Prints what Ardour's plug-in cache and the instance report, one fact a
-- line, for the caller to check:
--   cached <name>|<creator>|<unique id>|<audio in>|<audio out>|<path>
--   instance <name>|<maker>|<unique id>|<parameter count>
--   set <index>|<value read back through Ardour>
--   saved
-- Anything that goes wrong ends the script with an "error: ..." line.

local dir, name, class_id = arg[1], arg[2], arg[3]
local function fail (why) print ("error: " .. why) os.exit (1) end
if not (dir and name and class_id) then fail ("usage: SESSION_DIR NAME CLASS_ID [INDEX=VALUE ...]") end

local settings = {}
for i = 4, #arg do
  local index, value = arg[i]:match ("^(%d+)=([-+%d.eE]+)$")
  if not index or not tonumber (value) then fail ("not INDEX=VALUE: " .. arg[i]) end
  settings[#settings + 1] = { index = tonumber (index), value = tonumber (value) }
end

if not create_session (dir, name, 44100) then fail ("could not create the session in " .. dir) end

for p in ARDOUR.LuaAPI.list_plugins ():iter () do
  if p.type == ARDOUR.PluginType.VST3 then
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

local proc = ARDOUR.LuaAPI.new_plugin (Session, class_id, ARDOUR.PluginType.VST3, "")
if proc:isnil () then fail ("Ardour could not instantiate " .. class_id) end
if track:add_processor_by_index (proc, 0, nil, true) ~= 0 then fail ("the track refused the plug-in") end

local plugin = proc:to_insert ():plugin (0)
local count = plugin:parameter_count ()
print (string.format ("instance %s|%s|%s|%d", plugin:name (), plugin:maker (), plugin:unique_id (), count))

for _, s in ipairs (settings) do
  if s.index >= count then fail (string.format ("parameter %d: the plug-in has %d", s.index, count)) end
  if not ARDOUR.LuaAPI.set_processor_param (proc, s.index, s.value) then
    fail (string.format ("Ardour refused parameter %d", s.index))
  end
  local read = ARDOUR.LuaAPI.get_processor_param (proc, s.index)
  print (string.format ("set %d|%.9g", s.index, read))
end

-- Saved right after the last change: the saved state must hold it already.
Session:save_state ("", false, false, false)
print ("saved")
close_session ()
