-- Merge sort of strings: 120,000 words of 3 to 8 letters a..z (the count and each letter from the
-- high part of the generator x = (1366 * x + 150889) % 714025), sorted top down through a second
-- array; two words are compared by a function that walks them byte by byte (string.byte), as the
-- machine's twin walks their units; then the checksum takes 1,000 for each neighbour pair out of
-- order (none when the sort is right), 1 for each neighbour pair that is equal, and every 1,000th
-- word's code (the sum of each byte times its place) times its rank, kept below 999,983; exits
-- with the checksum % 256.
local n = 120000
local words, t = {}, {}
for i = 1, n do t[i] = "" end

-- Below 0 when a comes before b, 0 when they are equal, above 0 when a comes after b.
local function compare(a, b)
  local la, lb = #a, #b
  local i = 1
  while i <= la and i <= lb do
    local ca, cb = string.byte(a, i), string.byte(b, i)
    if ca ~= cb then return ca - cb end
    i = i + 1
  end
  return la - lb
end

local function sort(lo, hi)
  if lo >= hi then return end
  local mid = (lo + hi) // 2
  sort(lo, mid)
  sort(mid + 1, hi)
  local i, j, k = lo, mid + 1, lo
  while i <= mid and j <= hi do
    if compare(words[j], words[i]) < 0 then
      t[k] = words[j]
      j = j + 1
    else
      t[k] = words[i]
      i = i + 1
    end
    k = k + 1
  end
  while i <= mid do
    t[k] = words[i]
    i = i + 1
    k = k + 1
  end
  while j <= hi do
    t[k] = words[j]
    j = j + 1
    k = k + 1
  end
  for m = lo, hi do words[m] = t[m] end
end

local x = 23
for i = 1, n do
  x = (1366 * x + 150889) % 714025
  local letters = {}
  for k = 1, 3 + 6 * x // 714025 do
    x = (1366 * x + 150889) % 714025
    letters[k] = string.char(97 + 26 * x // 714025)
  end
  words[i] = table.concat(letters)
end
sort(1, n)
local checksum = 0
for i = 2, n do
  local c = compare(words[i - 1], words[i])
  if c > 0 then checksum = checksum + 1000 end
  if c == 0 then checksum = checksum + 1 end
end
local rank = 1
for i = 1, n, 1000 do
  local w = words[i]
  local code = 0
  for k = 1, #w do code = code + string.byte(w, k) * k end
  checksum = (checksum + code * rank) % 999983
  rank = rank + 1
end
os.exit(checksum % 256)
