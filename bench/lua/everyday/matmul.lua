-- The product of two 220 x 220 matrices of doubles, a[i][k] = (i + 2k) % 5 + 0.5 and
-- b[k][j] = (3k + j) % 7 + 0.5 (from 0), by the three loops; exits with 4 times the sum of the
-- product's items (exact: the items are whole numbers of quarters) % 256.
local n = 220
local a, b, c = {}, {}, {}
for i = 1, n do
  local ai, bi = {}, {}
  for k = 1, n do
    ai[k] = (i - 1 + 2 * (k - 1)) % 5 + 0.5
    bi[k] = (3 * (i - 1) + k - 1) % 7 + 0.5
  end
  a[i], b[i], c[i] = ai, bi, {}
end
for i = 1, n do
  local ai, ci = a[i], c[i]
  for j = 1, n do
    local s = 0.0
    for k = 1, n do s = s + ai[k] * b[k][j] end
    ci[j] = s
  end
end
local total = 0.0
for i = 1, n do
  for j = 1, n do total = total + c[i][j] end
end
os.exit(math.tointeger(4 * total) % 256)
