-- Objects updated in a loop: 1,000 particles in a list, each with a position and a speed in a box
-- of 1000 x 1000, moved 6,000 steps; a particle bounces off a wall (its speed turns) and counts its
-- bounces; exits with (the sum of x + 3y + 7 * bounces over the particles) % 256.
local count, steps, side = 1000, 6000, 1000
local first
local x = 5
for _ = 1, count do
  local p = {}
  x = (8121 * x + 28411) % 134456
  p.x = x % side
  x = (8121 * x + 28411) % 134456
  p.y = x % side
  x = (8121 * x + 28411) % 134456
  p.vx = x % 21 - 10
  x = (8121 * x + 28411) % 134456
  p.vy = x % 21 - 10
  p.bounces = 0
  p.next = first
  first = p
end
for _ = 1, steps do
  local p = first
  while p do
    p.x = p.x + p.vx
    p.y = p.y + p.vy
    if p.x < 0 or p.x >= side then
      p.vx = -p.vx
      p.x = p.x + 2 * p.vx
      p.bounces = p.bounces + 1
    end
    if p.y < 0 or p.y >= side then
      p.vy = -p.vy
      p.y = p.y + 2 * p.vy
      p.bounces = p.bounces + 1
    end
    p = p.next
  end
end
local sum = 0
local p = first
while p do
  sum = sum + p.x + 3 * p.y + 7 * p.bounces
  p = p.next
end
os.exit(sum % 256)
