// Programs whose operands change their place while they are completed: a cast of a property's or
// an indexer's value (the read moves the value's record down to its object's slot).
#include "EndToEndCase.h"

namespace {

// Casts between an enum and int of what an accessor reads.
const KEndToEndCase CastsOfAccessorValues[] = {
    Returns("EnumPropertyCastToInt",
            "enum Mode { Off, On }\n"
            "class Switch { public Mode State { read { return (Mode.On); } } }\n"
            "class Program { public static int Startup(string args) {\n"
            "  Switch s = Switch(); return ((int) s.State + 8); } }\n",
            9),
    Returns("EnumIndexerCastToInt",
            "enum Mode { Off, On, Auto }\n"
            "class Panel { public Mode operator[int i] { read { return (i > 0 ? Mode.Auto : Mode.Off); } } }\n"
            "class Program { public static int Startup(string args) {\n"
            "  Panel p = Panel(); return ((int) p[1] * 10 + (int) p[0]); } }\n",
            20),
    Returns("IntPropertyCastToEnum",
            "enum Mode { Off, On, Auto }\n"
            "class Dial { public int Level { read { return (2); } } }\n"
            "class Program { public static int Startup(string args) {\n"
            "  Dial d = Dial(); Mode m = (Mode) d.Level; if (m == Mode.Auto) return (4); return (1); } }\n",
            4),
    Returns("IntIndexerCastToEnum",
            "enum Mode { Off, On, Auto }\n"
            "class Dials { public int operator[int i] { read { return (i + 1); } } }\n"
            "class Program { public static int Startup(string args) {\n"
            "  Dials d = Dials(); Mode m = (Mode) d[0]; if (m == Mode.On) return (6); return (1); } }\n",
            6),
};
TOVIC_END_TO_END_SUITE(CastOfAccessorValuePrograms, CastsOfAccessorValues);

}  // namespace
