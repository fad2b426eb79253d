-- Running sums over an int array: 100,000 items a[i] = (13 * i + 5) % 2000, then 60 rounds of
-- p[1] = a[1] + r, p[i] = (p[i - 1] + a[i] - a[n + 1 - i] + 2000) % 4096 and a running total of
-- every p[i] (kept below 999,983); exits with the total % 256.
local n, rounds = 100000, 60
local a, p = {}, {}
local v = 5
for i = 1, n do
  a[i] = v
  p[i] = 0
  v = v + 13
  if v >= 2000 then v = v - 2000 end
end
local total = 0
for r = 0, rounds - 1 do
  p[1] = a[1] + r
  for i = 2, n do
    local x = p[i - 1] + a[i] - a[n + 1 - i] + 2000
    if x >= 4096 then x = x - 4096 end
    p[i] = x
  end
  for i = 1, n do
    total = total + p[i]
    if total >= 999983 then total = total - 999983 end
  end
end
os.exit(total % 256)
