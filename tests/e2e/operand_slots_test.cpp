// Programs whose operands change their place or their object while they are completed: a cast of
// a property's or an indexer's value (the read moves the value's record down to its object's
// slot), and an object held in place in its owner, which its constructor gets before it has a
// header.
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

// An object held in place counts on its owner: its header word is its distance to the whole
// object's count word, the field's own count word stays unused. Words(p) reads, through the address
// of the object's first field, the header word in ints * 10 + the count word it leads to. A counted
// push of the embedded object (a by-value argument, this passed on inside its own constructor)
// raises the whole object's count and its release lowers it again; the owner's release destroys
// the embedded object once.
const KEndToEndCase EmbeddedObjectWords[] = {
    Returns("EmbeddedObjectHeaderAndCountWords",
            "class Counter { public static int Gone; public int n; public Counter(int v) { n = v; }\n"
            "  ~Counter() { Gone = Gone + 1; } }\n"
            "class Holder { public Counter c(5); }\n"
            "class Program {\n"
            "  static int Words(Holder h) { int* p = &h.c.n; int ints = (int) (*(p - 2) / 4);\n"
            "    return (ints * 10 + *(p - 2 - ints)); }\n"
            "  static int Inside(Counter c, Holder h) { return (Words(h)); }\n"
            "  public static int Startup(string a) {\n"
            "    Holder h = Holder(); int after = Words(h); int inside = Inside(h.c, h); int later = Words(h);\n"
            "    h = null; return (after * 1000000 + inside * 10000 + later * 100 + Counter.Gone); } }\n",
            42444201),
    Returns("EmbeddedObjectInAnEmbeddedObject",
            "class Log { public static int Gone; public static int Seen;\n"
            "  public static int Words(int* p) { int ints = (int) (*(p - 2) / 4); return (ints * 10 + *(p - 2 - ints)); } }\n"
            "class Inner { public int n;\n"
            "  public Inner(int v) { n = v; Log.Seen = Words(this); }\n"
            "  ~Inner() { Log.Gone = Log.Gone + 1; }\n"
            "  static int Words(Inner i) { return (Log.Words(&i.n)); } }\n"
            "class Counter { public int n; public Inner i(3); public Counter(int v) { n = v; }\n"
            "  ~Counter() { Log.Gone = Log.Gone + 10; } }\n"
            "class Holder { public Counter c(5); }\n"
            "class Program {\n"
            "  public static int Startup(string a) {\n"
            "    Holder h = Holder(); int outer = Log.Words(&h.c.n); int inner = Log.Words(&h.c.i.n); h = null;\n"
            "    return (Log.Seen * 1000000 + outer * 10000 + inner * 100 + Log.Gone); } }\n",
            82418111),
};
TOVIC_END_TO_END_SUITE(EmbeddedObjectWordPrograms, EmbeddedObjectWords);

}  // namespace
