-- A binary search tree of ints: 3 rounds, each inserts 40,000 keys from the generator
-- x = (8121 * x + 28411) % 134456 into a new tree (a key already there is counted, not added), then
-- looks up the 80,000 keys the generator gives from the round's start (the inserted ones, then as
-- many others), summing the depth of each key found; exits with (nodes + 3 * repeated + 7 * found
-- + the depth sum, kept below 999,983) % 256.
local rounds, inserts, lookups = 3, 40000, 80000
local x = 13
local checksum = 0
for _ = 1, rounds do
  local root = nil
  local start = x
  local nodes, repeated = 0, 0
  for _ = 1, inserts do
    x = (8121 * x + 28411) % 134456
    if root == nil then
      root = {key = x}
      nodes = nodes + 1
    else
      local node = root
      while true do
        if x < node.key then
          if node.left == nil then
            node.left = {key = x}
            nodes = nodes + 1
            break
          end
          node = node.left
        elseif x > node.key then
          if node.right == nil then
            node.right = {key = x}
            nodes = nodes + 1
            break
          end
          node = node.right
        else
          repeated = repeated + 1
          break
        end
      end
    end
  end
  local found, depths = 0, 0
  x = start
  for _ = 1, lookups do
    x = (8121 * x + 28411) % 134456
    local node, depth = root, 0
    while node ~= nil and node.key ~= x do
      if x < node.key then node = node.left else node = node.right end
      depth = depth + 1
    end
    if node ~= nil then
      found = found + 1
      depths = depths + depth
    end
  end
  checksum = (checksum + nodes + 3 * repeated + 7 * found + depths) % 999983
end
os.exit(checksum % 256)
