-- Exceptions in a loop: 1,500,000 values of the generator x = (8121 * x + 28411) % 134456 checked
-- two calls deep; a value below 20,000 raises a range error carrying the value, one above 120,000 a
-- validation error (the range error's parent class), each caught by its kind, and a count of the
-- finished checks follows every one; exits with (the sum of the good values' results,
-- (value - 20000) % 1000 + 1, the range errors, 3 * the validation errors, the sum of the range
-- errors' values % 1000 and the finished checks, kept below 999,983) % 256.
local ValidationError = {}
ValidationError.__index = ValidationError
local RangeError = setmetatable({}, {__index = ValidationError})
RangeError.__index = RangeError

local function parse(v)
  if v < 20000 then error(setmetatable({code = v}, RangeError)) end
  if v > 120000 then error(setmetatable({code = 1}, ValidationError)) end
  return (v - 20000) % 1000
end

local function check(v)
  return parse(v) + 1
end

local count = 1500000
local x = 21
local good, ranges, invalid, codes, finished = 0, 0, 0, 0, 0
for _ = 1, count do
  x = (8121 * x + 28411) % 134456
  local ok, result = pcall(check, x)
  if ok then
    good = good + result
  elseif getmetatable(result) == RangeError then
    ranges = ranges + 1
    codes = codes + result.code % 1000
  else
    invalid = invalid + 1
  end
  finished = finished + 1
  if good >= 999983 then good = good - 999983 end
  if codes >= 999983 then codes = codes - 999983 end
end
os.exit((good + ranges + 3 * invalid + codes + finished) % 999983 % 256)
