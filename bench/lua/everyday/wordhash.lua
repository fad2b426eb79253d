-- Word counting in a hash map of the program's own: a text of 200,000 words of 1 to 6 letters a..h
-- (the count and each letter from the high part of the generator x = (1366 * x + 150889) % 714025),
-- each followed by a space, walked byte by byte 4 times; each word is cut out and counted in a new
-- map (chains of entries in 16 buckets at first, twice as many when the entries pass twice the
-- buckets), which works out the word's hash byte by byte (string.byte), as the machine's twin
-- does unit by unit, and compares keys with ==; exits with (distinct words + the sum of each
-- count's square, kept below 999,983 + the sum of each chain's length squared, of every walk,
-- kept below 999,983) % 256.
local words, walks = 200000, 4
local parts = {}
local x = 29
for _ = 1, words do
  x = (1366 * x + 150889) % 714025
  for _ = 1, 1 + 6 * x // 714025 do
    x = (1366 * x + 150889) % 714025
    parts[#parts + 1] = string.char(97 + 8 * x // 714025)
  end
  parts[#parts + 1] = " "
end
local text = table.concat(parts)

local function hash(s)
  local h = 0
  for i = 1, #s do
    h = (h * 31 + string.byte(s, i)) % 1000003
  end
  return h
end

local function grow(map)
  local old, oldSize = map.buckets, map.size
  map.size = 2 * oldSize
  local fresh = {}
  for i = 1, oldSize do
    local e = old[i]
    while e do
      local nxt = e.next
      local slot = hash(e.key) % map.size + 1
      e.next = fresh[slot]
      fresh[slot] = e
      e = nxt
    end
  end
  map.buckets = fresh
end

local function add(map, word)
  local slot = hash(word) % map.size + 1
  local e = map.buckets[slot]
  while e do
    if e.key == word then
      e.count = e.count + 1
      return
    end
    e = e.next
  end
  map.buckets[slot] = {key = word, count = 1, next = map.buckets[slot]}
  map.count = map.count + 1
  if map.count > 2 * map.size then grow(map) end
end

local checksum = 0
for _ = 1, walks do
  local map = {buckets = {}, size = 16, count = 0}
  local start = 0
  for i = 1, #text do
    local c = string.byte(text, i)
    if c ~= 32 then
      if start == 0 then start = i end
    elseif start ~= 0 then
      add(map, string.sub(text, start, i - 1))
      start = 0
    end
  end
  local squares, chains = 0, 0
  for i = 1, map.size do
    local length = 0
    local e = map.buckets[i]
    while e do
      squares = (squares + e.count * e.count) % 999983
      length = length + 1
      e = e.next
    end
    chains = chains + length * length
  end
  checksum = (checksum + map.count + squares + chains) % 999983
end
os.exit(checksum % 256)
