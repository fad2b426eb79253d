-- Prefix sums over an int array: 100,000 items a[i] = (7 * i + 3) % 1000, then 60 rounds of
-- p[1] = a[1] + r, p[i] = (p[i - 1] + a[i]) % 65536 and a running total of every p[i] (kept below
-- 999,983); exits with the total % 256.
local n, rounds = 100000, 60
local a, p = {}, {}
local v = 3
for i = 1, n do
  a[i] = v
  p[i] = 0
  v = v + 7
  if v >= 1000 then v = v - 1000 end
end
local total = 0
for r = 0, rounds - 1 do
  p[1] = a[1] + r
  for i = 2, n do
    local x = p[i - 1] + a[i]
    if x >= 65536 then x = x - 65536 end
    p[i] = x
  end
  for i = 1, n do
    total = total + p[i]
    if total >= 999983 then total = total - 999983 end
  end
end
os.exit(total % 256)
