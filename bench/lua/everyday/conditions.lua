-- Chains of conditions joined by "and" and "or" over four counters that run through 0..2, 0..4,
-- 0..6 and 0..10, 6,000,000 steps; exits with (first + 3 * second + 7 * third) % 256, each the
-- count of the steps where one chain held.
local steps = 6000000
local a, b, c, d = 0, 0, 0, 0
local first, second, third = 0, 0, 0
for _ = 1, steps do
  if (a == 0 and b ~= 0) or (c == 3 and d > 5) then first = first + 1 end
  if a ~= 1 and (b == 2 or b == 4) and c < 5 then second = second + 1 end
  if (d >= 3 and d <= 7) or (a == 2 and c ~= 0 and b > 1) then third = third + 1 end
  a = a + 1
  if a == 3 then a = 0 end
  b = b + 1
  if b == 5 then b = 0 end
  c = c + 1
  if c == 7 then c = 0 end
  d = d + 1
  if d == 11 then d = 0 end
end
os.exit((first + 3 * second + 7 * third) % 256)
