-- Insertion sort of 20,000 arrays of 64 ints from the generator x = (8121 * x + 28411) % 134456;
-- after each sort the checksum takes (a[1] + 3 * a[32] + 7 * a[64]) and a count of the items out
-- of order (0 when the sort is right), kept below 999,983; exits with the checksum % 256.
local count, size = 20000, 64
local a = {}
local x = 1
local checksum = 0
for _ = 1, count do
  for i = 1, size do
    x = (8121 * x + 28411) % 134456
    a[i] = x
  end
  for i = 2, size do
    local v = a[i]
    local j = i - 1
    while j >= 1 and a[j] > v do
      a[j + 1] = a[j]
      j = j - 1
    end
    a[j + 1] = v
  end
  local wrong = 0
  for i = 2, size do
    if a[i - 1] > a[i] then wrong = wrong + 1 end
  end
  checksum = checksum + a[1] + 3 * a[32] + 7 * a[64] + 1000 * wrong
  checksum = checksum % 999983
end
os.exit(checksum % 256)
