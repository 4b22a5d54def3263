-- E1.31 universe discovery packets (root vector 8, framing vector 2,
-- discovery vector 1) for tshark, whose ACN dissector reads only data
-- packets. Load with: tshark -X lua_script:e131_discovery.lua
local p = Proto("e131disc", "E1.31 Universe Discovery")
local f = {
  cid = ProtoField.guid("e131disc.cid", "CID"),
  source = ProtoField.string("e131disc.source_name", "Source Name"),
  page = ProtoField.uint8("e131disc.page", "Page"),
  last = ProtoField.uint8("e131disc.last_page", "Last Page"),
  universe = ProtoField.uint16("e131disc.universe", "Universe"),
}
p.fields = f

local function layer_length(tvb, at)
  return bit.band(tvb(at, 2):uint(), 0x0fff)
end

local function heuristic(tvb, pinfo, tree)
  local n = tvb:len()
  if n < 120 or tvb(0, 2):uint() ~= 0x0010 or tvb(4, 9):string() ~= "ASC-E1.17" then
    return false
  end
  if tvb(18, 4):uint() ~= 8 or tvb(40, 4):uint() ~= 2 or tvb(114, 4):uint() ~= 1 then
    return false
  end
  -- Each layer's length runs to the end of the packet.
  if layer_length(tvb, 16) ~= n - 16 or layer_length(tvb, 38) ~= n - 38 or
     layer_length(tvb, 112) ~= n - 112 or (n - 120) % 2 ~= 0 then
    return false
  end
  pinfo.cols.protocol = "E1.31 Discovery"
  local t = tree:add(p, tvb())
  t:add(f.cid, tvb(22, 16))
  t:add(f.source, tvb(44, 64))
  t:add(f.page, tvb(118, 1))
  t:add(f.last, tvb(119, 1))
  for at = 120, n - 2, 2 do
    t:add(f.universe, tvb(at, 2))
  end
  return true
end

p:register_heuristic("udp", heuristic)
