-- Objects updated through references in doubles: a cloth of 24 x 24 bodies (masses 1 to 3 and
-- starting speeds from the generator x = (8121 * x + 28411) % 134456) joined to their right and
-- upper neighbours by 1,104 springs, dropped from a height of 20 onto the floor and moved 3,000
-- steps of 0.01: each step every spring pulls its two bodies by its stretch in each axis (and the
-- difference of their speeds), then every body falls, moves and bounces off the floor; bodies and
-- springs are tables in arrays, worked on through locals (local s = springs[i]; local a = s.a);
-- exits with (the sum of floor((x + 1000) * 100) + 3 * floor(y * 100) + 7 * bounces over the
-- bodies, kept below 999,983) % 256.
local side, steps = 24, 3000
local dt = 0.01
local x = 17

local function random(range)
  x = (8121 * x + 28411) % 134456
  return x % range
end

local bodies = {}
for row = 0, side - 1 do
  for col = 0, side - 1 do
    local b = {}
    b.mass = 1.0 + random(3)
    b.vx = (random(1001) - 500) / 1000.0
    b.vy = (random(1001) - 500) / 1000.0
    b.x = col * 1.0
    b.y = 20.0 + row
    b.bounces = 0
    bodies[row * side + col + 1] = b
  end
end
local springs = {}
for row = 0, side - 1 do
  for col = 0, side - 1 do
    local a = bodies[row * side + col + 1]
    if col + 1 < side then
      springs[#springs + 1] =
        {a = a, b = bodies[row * side + col + 2], restx = 1.0, resty = 0.0, k = 60.0}
    end
    if row + 1 < side then
      springs[#springs + 1] =
        {a = a, b = bodies[(row + 1) * side + col + 1], restx = 0.0, resty = 1.0, k = 60.0}
    end
  end
end
for _ = 1, steps do
  for i = 1, #springs do
    local s = springs[i]
    local a, b = s.a, s.b
    local dx = b.x - a.x - s.restx
    local dy = b.y - a.y - s.resty
    local fx = s.k * dx + 0.5 * (b.vx - a.vx)
    local fy = s.k * dy + 0.5 * (b.vy - a.vy)
    a.vx = a.vx + fx * dt / a.mass
    a.vy = a.vy + fy * dt / a.mass
    b.vx = b.vx - fx * dt / b.mass
    b.vy = b.vy - fy * dt / b.mass
  end
  for i = 1, #bodies do
    local b = bodies[i]
    b.vy = b.vy - 9.8 * dt
    b.x = b.x + b.vx * dt
    b.y = b.y + b.vy * dt
    if b.y < 0.0 then
      b.y = -b.y
      b.vy = -b.vy * 0.8
      b.bounces = b.bounces + 1
    end
  end
end
local sum = 0
for i = 1, #bodies do
  local b = bodies[i]
  sum = sum + math.floor((b.x + 1000.0) * 100.0) + 3 * math.floor(b.y * 100.0) + 7 * b.bounces
  sum = sum % 999983
end
os.exit(sum % 256)
