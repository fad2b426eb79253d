-- Quicksort (Hoare's partition around the middle item) of 200,000 ints from the generator
-- x = (8121 * x + 28411) % 134456, three times with the generator going on; after each sort the
-- checksum takes a count of the items out of order (0 when the sort is right) and every 1,000th
-- item times its rank, kept below 999,983; exits with the checksum % 256.
local n, rounds = 200000, 3
local a = {}
local x = 7

local function sort(lo, hi)
  local i, j = lo, hi
  local pivot = a[(lo + hi) // 2]
  while i <= j do
    while a[i] < pivot do i = i + 1 end
    while a[j] > pivot do j = j - 1 end
    if i <= j then
      a[i], a[j] = a[j], a[i]
      i = i + 1
      j = j - 1
    end
  end
  if lo < j then sort(lo, j) end
  if i < hi then sort(i, hi) end
end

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
