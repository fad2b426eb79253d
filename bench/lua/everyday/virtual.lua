-- Virtual calls: 1,000 shapes of four kinds (rectangle, square, and a triangle and a circle by
-- whole-number formulas) in an array, 3,000 rounds over them summing each shape's area and
-- perimeter through overridden methods (kept below 999,983); exits with the sum % 256.
local Shape = {}
Shape.__index = Shape
function Shape:area() return 0 end
function Shape:perimeter() return 0 end

local Rectangle = setmetatable({}, {__index = Shape})
Rectangle.__index = Rectangle
function Rectangle.new(w, h) return setmetatable({w = w, h = h}, Rectangle) end
function Rectangle:area() return self.w * self.h end
function Rectangle:perimeter() return 2 * (self.w + self.h) end

local Square = setmetatable({}, {__index = Rectangle})
Square.__index = Square
function Square.new(side) return setmetatable({w = side, h = side}, Square) end
function Square:perimeter() return 4 * self.w end

local Triangle = setmetatable({}, {__index = Shape})
Triangle.__index = Triangle
function Triangle.new(a, b) return setmetatable({a = a, b = b}, Triangle) end
function Triangle:area() return self.a * self.b end
function Triangle:perimeter() return 2 * self.a + self.b end

local Circle = setmetatable({}, {__index = Shape})
Circle.__index = Circle
function Circle.new(r) return setmetatable({r = r}, Circle) end
function Circle:area() return 3 * self.r * self.r end
function Circle:perimeter() return 6 * self.r end

local count, rounds = 1000, 3000
local shapes = {}
local x = 9
for i = 1, count do
  x = (8121 * x + 28411) % 134456
  local a = 1 + x % 50
  x = (8121 * x + 28411) % 134456
  local b = 1 + x % 50
  local kind = i % 4
  if kind == 0 then shapes[i] = Rectangle.new(a, b)
  elseif kind == 1 then shapes[i] = Square.new(a)
  elseif kind == 2 then shapes[i] = Triangle.new(a, b)
  else shapes[i] = Circle.new(a) end
end
local sum = 0
for _ = 1, rounds do
  for i = 1, count do
    local s = shapes[i]
    sum = sum + s:area() + s:perimeter()
    if sum >= 999983 then sum = sum - 999983 end
  end
end
os.exit(sum % 256)
