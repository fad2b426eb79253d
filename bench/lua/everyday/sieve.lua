-- The sieve of Eratosthenes below 1,000,000 (multiples struck from the square of each prime up to
-- 1,000), 4 times; the checksum takes each time the count of primes and every 100th prime, kept
-- below 999,983; exits with the checksum % 256.
local n, root, rounds = 1000000, 1000, 4
local composite = {}
local checksum = 0
for _ = 1, rounds do
  for i = 1, n do composite[i] = false end
  local count, tick = 0, 0
  for i = 2, n - 1 do
    if not composite[i] then
      count = count + 1
      tick = tick + 1
      if tick == 100 then
        tick = 0
        checksum = (checksum + i) % 999983
      end
      if i <= root then
        for j = i * i, n - 1, i do composite[j] = true end
      end
    end
  end
  checksum = (checksum + count) % 999983
end
os.exit(checksum % 256)
