-- s = (s + i * 7) % 1000003 for i below 30,000,000; exits with s % 256.
local s = 0
for i = 0, 29999999 do
  s = (s + i * 7) % 1000003
end
os.exit(s % 256)
