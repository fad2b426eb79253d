-- 20 binary trees of depth 14 and one of depth 16; exits with the node count % 256.
local function make(depth)
  if depth > 0 then
    return {make(depth - 1), make(depth - 1)}
  end
  return {}
end
local function check(node)
  if node[1] == nil then return 1 end
  return 1 + check(node[1]) + check(node[2])
end
local sum = 0
for _ = 1, 20 do sum = sum + check(make(14)) end
sum = sum + check(make(16))
os.exit(sum % 256)
