-- Toggle and NthToggle: v = t:activate():value() 2 x 2,000,000 times; exits with v1 + 2 * v2.
local Toggle = {}
Toggle.__index = Toggle
function Toggle.new(state) return setmetatable({state = state}, Toggle) end
function Toggle:value() return self.state end
function Toggle:activate() self.state = not self.state; return self end

local NthToggle = setmetatable({}, {__index = Toggle})
NthToggle.__index = NthToggle
function NthToggle.new(state, max)
  return setmetatable({state = state, count = 0, max = max}, NthToggle)
end
function NthToggle:activate()
  self.count = self.count + 1
  if self.count >= self.max then
    self.state = not self.state
    self.count = 0
  end
  return self
end

local n = 2000000
local t = Toggle.new(true)
local v1
for _ = 1, n do v1 = t:activate():value() end
local u = NthToggle.new(true, 3)
local v2
for _ = 1, n do v2 = u:activate():value() end
os.exit((v1 and 1 or 0) + 2 * (v2 and 1 or 0))
