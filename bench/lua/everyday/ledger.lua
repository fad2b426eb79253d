-- A ledger of accounts kept through their fields: 2,000 accounts (tables with a balance and a
-- count, starting at 1,000 and 0) in an array, and a reserve account; 300 rounds of 2,000
-- transfers, each of an amount of 1 to 500 between two accounts, all three from the generator
-- x = (1366 * x + 150889) % 714025: the amount is taken from the first account when it holds that
-- much, else from the reserve, added to the second and a posting counted on each; then every 100th
-- account's balance and count and the reserve's balance go into a checksum kept below 999,983;
-- exits with the checksum % 256.
local n, rounds = 2000, 300
local x = 42

local function random(range)
  x = (1366 * x + 150889) % 714025
  return x % range
end

local accounts = {}
for i = 1, n do accounts[i] = {balance = 1000, count = 0} end
local reserve = {balance = 0, count = 0}

local function transfer(from, to, amount)
  local a, b = accounts[from], accounts[to]
  if a.balance >= amount then
    a.balance = a.balance - amount
  else
    reserve.balance = reserve.balance - amount
  end
  b.balance = b.balance + amount
  a.count = a.count + 1
  b.count = b.count + 1
end

for round = 0, rounds - 1 do
  for t = 0, n - 1 do
    local amount = random(500) + 1
    local from = random(n) + 1
    local to = random(n) + 1
    transfer(from, to, amount)
  end
end
local sum = 0
for i = 1, n, 100 do
  sum = sum + accounts[i].balance * 3 + accounts[i].count
  if sum >= 999983 then sum = sum - 999983 end
end
sum = (sum - reserve.balance) % 999983
os.exit(sum % 256)
