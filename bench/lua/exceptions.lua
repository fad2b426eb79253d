-- 300,000 calls, a string thrown when i % 3 is 0 and caught; exits with (sum + 3 * caught) % 256.
local function step(i)
  if i % 3 == 0 then error("x") end
  return 1
end
local sum, caught = 0, 0
for i = 0, 299999 do
  local ok, v = pcall(step, i)
  if ok then sum = sum + v else caught = caught + 1 end
end
os.exit((sum + 3 * caught) % 256)
