-- A growing list of ints: 40 rounds, each adds 100,000 items x = (x + 7919) % 100000 to a new
-- list, replaces each item by (item + the one before) % 100000, and sums every item into a total
-- kept below 999,983; exits with the total % 256.
local rounds, n = 40, 100000
local x = 1
local total = 0
for _ = 1, rounds do
  local list = {}
  for _ = 1, n do
    x = x + 7919
    if x >= 100000 then x = x - 100000 end
    list[#list + 1] = x
  end
  for i = 2, #list do
    local v = list[i] + list[i - 1]
    if v >= 100000 then v = v - 100000 end
    list[i] = v
  end
  for i = 1, #list do
    total = total + list[i]
    if total >= 999983 then total = total - 999983 end
  end
end
os.exit(total % 256)
