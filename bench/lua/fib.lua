-- fib(30); exits with the result % 256.
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
os.exit(fib(30) % 256)
