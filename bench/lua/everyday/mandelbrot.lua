-- The Mandelbrot set on a 500 x 500 grid over [-2, 0.5] x [-1.25, 1.25], at most 200 rounds of
-- z = z * z + c a point, in doubles; exits with (points inside + 7 * all rounds) % 256.
local size, limit = 500, 200
local inside, rounds = 0, 0
for y = 0, size - 1 do
  local ci = 2.5 * y / size - 1.25
  for x = 0, size - 1 do
    local cr = 2.5 * x / size - 2.0
    local zr, zi = 0.0, 0.0
    local k = 0
    while k < limit do
      local rr, ii = zr * zr, zi * zi
      if rr + ii > 4.0 then break end
      zi = 2.0 * zr * zi + ci
      zr = rr - ii + cr
      k = k + 1
    end
    rounds = rounds + k
    if k == limit then inside = inside + 1 end
  end
end
os.exit((inside + 7 * rounds) % 256)
