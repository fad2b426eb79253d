-- A state machine of states (space, word, number, comment) over an input of 200,000 symbols of a
-- kind (x % 16 of the generator x = (8121 * x + 28411) % 134456: 0-6 a letter, 7-10 a digit,
-- 11-13 a blank, 14 a hash, 15 a line end), run 40 times; it counts words, numbers, numbers run
-- into a letter, comments and lines; exits with (words + 3 * numbers + 5 * bad + 7 * comments +
-- 11 * lines, kept below 999,983) % 256.
local LETTER, DIGIT, BLANK, HASH, NEWLINE = 1, 2, 3, 4, 5
local SPACE, WORD, NUMBER, COMMENT = 1, 2, 3, 4
local n, rounds = 200000, 40
local input = {}
local x = 17
for i = 1, n do
  x = (8121 * x + 28411) % 134456
  local v = x % 16
  if v <= 6 then input[i] = LETTER
  elseif v <= 10 then input[i] = DIGIT
  elseif v <= 13 then input[i] = BLANK
  elseif v == 14 then input[i] = HASH
  else input[i] = NEWLINE end
end

local checksum = 0
for _ = 1, rounds do
  local state = SPACE
  local words, numbers, bad, comments, lines = 0, 0, 0, 0, 0
  for i = 1, n do
    local kind = input[i]
    if kind == NEWLINE then lines = lines + 1 end
    if state == SPACE then
      if kind == LETTER then
        state = WORD
        words = words + 1
      elseif kind == DIGIT then
        state = NUMBER
        numbers = numbers + 1
      elseif kind == HASH then
        state = COMMENT
        comments = comments + 1
      end
    elseif state == WORD then
      if kind == BLANK or kind == NEWLINE then
        state = SPACE
      elseif kind == HASH then
        state = COMMENT
        comments = comments + 1
      end
    elseif state == NUMBER then
      if kind == LETTER then
        state = WORD
        bad = bad + 1
      elseif kind == BLANK or kind == NEWLINE then
        state = SPACE
      elseif kind == HASH then
        state = COMMENT
        comments = comments + 1
      end
    elseif state == COMMENT then
      if kind == NEWLINE then state = SPACE end
    end
  end
  checksum = (checksum + words + 3 * numbers + 5 * bad + 7 * comments + 11 * lines) % 999983
end
os.exit(checksum % 256)
