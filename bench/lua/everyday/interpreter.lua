-- A toy stack machine interpreted over an int array: its program sums i * i for i below n, the sum
-- kept below 65536, and the interpreter (one chain of opcode tests) runs it 4,000 times with n from
-- 100 to 199; exits with the sum of the results (kept below 999,983) % 256.
-- Opcodes: 0 halt (result: register 2), 1 push k, 2 load register r, 3 store register r, 4 add,
-- 5 subtract, 6 multiply, 7 jump to t, 8 pop b, pop a and jump to t when a < b. Registers: 1 i,
-- 2 the sum, 3 n.
local code = {
  2, 2, 2, 1, 2, 1, 6, 4, 3, 2,   -- 1: sum = sum + i * i
  2, 2, 1, 65536, 8, 24,          -- 11: if sum < 65536 go to 24
  2, 2, 1, 65536, 5, 3, 2,        -- 17: sum = sum - 65536
  2, 1, 1, 1, 4, 3, 1,            -- 24: i = i + 1
  2, 1, 2, 3, 8, 1,               -- 31: if i < n go to 1
  0,                              -- 37: halt
}

local function run(program, stack, regs)
  local pc, sp = 1, 0
  while true do
    local op = program[pc]
    if op == 0 then
      return regs[2]
    elseif op == 1 then
      sp = sp + 1
      stack[sp] = program[pc + 1]
      pc = pc + 2
    elseif op == 2 then
      sp = sp + 1
      stack[sp] = regs[program[pc + 1]]
      pc = pc + 2
    elseif op == 3 then
      regs[program[pc + 1]] = stack[sp]
      sp = sp - 1
      pc = pc + 2
    elseif op == 4 then
      sp = sp - 1
      stack[sp] = stack[sp] + stack[sp + 1]
      pc = pc + 1
    elseif op == 5 then
      sp = sp - 1
      stack[sp] = stack[sp] - stack[sp + 1]
      pc = pc + 1
    elseif op == 6 then
      sp = sp - 1
      stack[sp] = stack[sp] * stack[sp + 1]
      pc = pc + 1
    elseif op == 7 then
      pc = program[pc + 1]
    elseif op == 8 then
      sp = sp - 2
      if stack[sp + 1] < stack[sp + 2] then pc = program[pc + 1] else pc = pc + 2 end
    end
  end
end

local runs = 4000
local stack = {}
for i = 1, 16 do stack[i] = 0 end
local regs = {0, 0, 0}
local total = 0
local n = 100
for _ = 1, runs do
  regs[1], regs[2], regs[3] = 0, 0, n
  total = (total + run(code, stack, regs)) % 999983
  n = n + 1
  if n == 200 then n = 100 end
end
os.exit(total % 256)
