-- Word counting: a text of 200,000 words of 1 to 5 letters a..e (from the generator
-- x = (8121 * x + 28411) % 134456), each followed by a space, walked unit by unit 4 times; each
-- word is cut out and counted in a new table each time; exits with (distinct words + the sum of
-- each count's square, kept below 999,983, of every walk) % 256.
local words = 200000
local parts = {}
local x = 3
for _ = 1, words do
  x = (8121 * x + 28411) % 134456
  for _ = 1, 1 + x % 5 do
    x = (8121 * x + 28411) % 134456
    parts[#parts + 1] = string.char(97 + x % 5)
  end
  parts[#parts + 1] = " "
end
local text = table.concat(parts)

local checksum = 0
for _ = 1, 4 do
  local counts = {}
  local start = 0
  for i = 1, #text do
    local c = string.byte(text, i)
    if c ~= 32 then
      if start == 0 then start = i end
    elseif start ~= 0 then
      local word = string.sub(text, start, i - 1)
      counts[word] = (counts[word] or 0) + 1
      start = 0
    end
  end
  local distinct, squares = 0, 0
  for _, count in pairs(counts) do
    distinct = distinct + 1
    squares = (squares + count * count) % 999983
  end
  checksum = (checksum + distinct + squares) % 999983
end
os.exit(checksum % 256)
