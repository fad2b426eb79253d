-- Merge sort (top down, through a second array) of 200,000 ints from the generator
-- x = (8121 * x + 28411) % 134456, three times with the generator going on; after each sort the
-- checksum takes a count of the items out of order (0 when the sort is right) and every 1,000th
-- item times its rank, kept below 999,983; exits with the checksum % 256.
local n, rounds = 200000, 3
local a, t = {}, {}
for i = 1, n do t[i] = 0 end

local function sort(lo, hi)
  if lo >= hi then return end
  local mid = (lo + hi) // 2
  sort(lo, mid)
  sort(mid + 1, hi)
  local i, j, k = lo, mid + 1, lo
  while i <= mid and j <= hi do
    if a[j] < a[i] then
      t[k] = a[j]
      j = j + 1
    else
      t[k] = a[i]
      i = i + 1
    end
    k = k + 1
  end
  while i <= mid do
    t[k] = a[i]
    i = i + 1
    k = k + 1
  end
  while j <= hi do
    t[k] = a[j]
    j = j + 1
    k = k + 1
  end
  for m = lo, hi do a[m] = t[m] end
end

local x = 11
local checksum = 0
for _ = 1, rounds do
  for i = 1, n do
    x = (8121 * x + 28411) % 134456
    a[i] = x
  end
  sort(1, n)
  for i = 2, n do
    if a[i - 1] > a[i] then checksum = checksum + 1000 end
  end
  local rank = 1
  for i = 1, n, 1000 do
    checksum = (checksum + a[i] * rank) % 999983
    rank = rank + 1
  end
end
os.exit(checksum % 256)
