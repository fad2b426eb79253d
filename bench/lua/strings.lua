-- s = "item" .. i 200,000 times; exits with the total length % 256.
local total = 0
for i = 0, 199999 do
  local s = "item" .. i
  total = total + #s
end
os.exit(total % 256)
