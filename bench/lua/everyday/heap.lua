-- A priority queue: Dijkstra's shortest paths on a grid of 300 x 300 cells whose heights (0 to 19)
-- come from the generator x = (8121 * x + 28411) % 134456, a step to a side neighbour costing 1 +
-- the difference of the two heights, from the corner cell 0 to every cell, 8 rounds with the
-- generator going on; the queue is a binary min-heap of keys and values in two arrays, and a cell
-- reached again at a shorter distance is pushed again, its older entry skipped when it comes out;
-- exits with (the far corner's distance + the sum of the distances, kept below 999,983 + 3 * pops
-- + 7 * skipped entries, of every round, kept below 999,983) % 256.
local side, rounds = 300, 8
local cells = side * side

local function push(h, key, val)
  h.count = h.count + 1
  local i = h.count
  local keys, vals = h.keys, h.vals
  while i > 1 do
    local parent = i // 2
    if keys[parent] <= key then break end
    keys[i] = keys[parent]
    vals[i] = vals[parent]
    i = parent
  end
  keys[i] = key
  vals[i] = val
end

-- Takes out the entry of the smallest key and returns its value (the heap is not empty).
local function pop(h)
  local keys, vals = h.keys, h.vals
  local top = vals[1]
  local key, val = keys[h.count], vals[h.count]
  h.count = h.count - 1
  local count = h.count
  local i = 1
  while true do
    local child = 2 * i
    if child > count then break end
    if child + 1 <= count and keys[child + 1] < keys[child] then child = child + 1 end
    if key <= keys[child] then break end
    keys[i] = keys[child]
    vals[i] = vals[child]
    i = child
  end
  keys[i] = key
  vals[i] = val
  return top
end

local height, dist = {}, {}

-- Reaches cell n from cell c at distance d: a step costs 1 + the difference of the heights.
local function relax(h, c, d, n)
  local climb = height[n] - height[c]
  if climb < 0 then climb = -climb end
  local nd = d + 1 + climb
  if nd < dist[n] then
    dist[n] = nd
    push(h, nd, n)
  end
end

local x = 19
local checksum = 0
for _ = 1, rounds do
  for c = 0, cells - 1 do
    x = (8121 * x + 28411) % 134456
    height[c] = x % 20
    dist[c] = 1000000000
  end
  local h = {keys = {}, vals = {}, count = 0}
  local pops, stale = 0, 0
  dist[0] = 0
  push(h, 0, 0)
  while h.count > 0 do
    local d = h.keys[1]
    local c = pop(h)
    pops = pops + 1
    if d > dist[c] then
      stale = stale + 1
    else
      local cx, cy = c % side, c // side
      if cx > 0 then relax(h, c, d, c - 1) end
      if cx + 1 < side then relax(h, c, d, c + 1) end
      if cy > 0 then relax(h, c, d, c - side) end
      if cy + 1 < side then relax(h, c, d, c + side) end
    end
  end
  local sum = 0
  for c = 0, cells - 1 do sum = (sum + dist[c]) % 999983 end
  checksum = (checksum + dist[cells - 1] + sum + 3 * pops + 7 * stale) % 999983
end
os.exit(checksum % 256)
