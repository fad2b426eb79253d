// Programs in which a reference to an object embedded in another (a class-typed field in
// constructor form) outlives its owner's last named reference: the reference keeps the whole
// object alive, and its last release destroys the whole object once. Each builds a second owner
// after the first one's last named reference went and writes into it, so a block freed too early
// and reused shows in the result. Run as console programs and with the heap checked after the run.
#pragma once

// A program and the result of its start procedure.
struct KReturningProgram {
    const char *Name;
    const char *Source;
    int Result;
};

inline const KReturningProgram EmbeddedObjectLifetimes[] = {
    {"ArgumentReturnedOutlivesItsOwner",
     "class C0 { public int f; public static int made; public C0(int x) { made = made + 1; f = x; }\n"
     "  ~C0() { made = made - 10; } }\n"
     "class C1 { public int g; public C0 e(7); public C1(int x) { g = x; } }\n"
     "class Program {\n"
     "  static C0 Same(C0 x) { return (x); }\n"
     "  public static int Startup(string args) {\n"
     "    C1 b = C1(1); C0 m = Same(b.e); b = null; int before = m.f;\n"
     "    C1 other = C1(5); other.e.f = 555; int after = m.f; int made1 = C0.made;\n"
     "    m = null; return (before * 1000000 + after * 1000 + C0.made - made1 + 100); } }\n",
     7007090},
    // this returned, kept in a local and in a static field (whose owner was a temporary).
    {"SelfKeptInALocalAndAStaticField",
     "class C0 { public int f; public static int Gone; public C0(int x) { f = x; } ~C0() { Gone = Gone + 1; }\n"
     "  public C0 Self() { return (this); } }\n"
     "class C1 { public C0 e(7); ~C1() { C0.Gone = C0.Gone + 10; } }\n"
     "class Program { public static C0 Kept;\n"
     "  public static int Startup(string a) {\n"
     "    C1 b = C1(); C0 m = b.e.Self(); Kept = C1().e.Self(); b = null;\n"
     "    int alive = C0.Gone; C1 other = C1(); other.e.f = 99; int f = m.f + Kept.f;\n"
     "    m = null; int one = C0.Gone; Kept = null;\n"
     "    return (((alive * 100 + f) * 100 + one) * 100 + C0.Gone); } }\n",
     141122},
    // A reference to the innermost of three keeps the outermost alive.
    {"InnermostOfNestedEmbeddedObjectsKeepsTheOutermost",
     "class In { public int v; public static int Gone; public In(int x) { v = x; } ~In() { Gone = Gone + 1; }\n"
     "  public In Self() { return (this); } }\n"
     "class Mid { public int pad; public In i(3); public Mid(int x) { pad = x; } ~Mid() { In.Gone = In.Gone + 10; } }\n"
     "class Out { public int w; public Mid m(1); ~Out() { In.Gone = In.Gone + 100; } }\n"
     "class Program { public static int Startup(string a) {\n"
     "  Out o = Out(); In x = o.m.i.Self(); o = null; int alive = In.Gone;\n"
     "  Out other = Out(); other.m.i.v = 99; int v = x.v; x = null;\n"
     "  return (alive * 10000 + v * 1000 + In.Gone); } }\n",
     3111},
    {"EmbeddedInASecondParentPart",
     "class C0 { public int f; public static int Gone; public C0(int x) { f = x; } ~C0() { Gone = Gone + 1; }\n"
     "  public C0 Self() { return (this); } }\n"
     "class A { public int a = 1; }\n"
     "class B { public int b = 2; public C0 e(5); }\n"
     "class D : A, B { public int d = 3; ~D() { C0.Gone = C0.Gone + 10; } }\n"
     "class Program { public static int Startup(string s) {\n"
     "  D d = D(); C0 m = d.e.Self(); d = null; int alive = C0.Gone;\n"
     "  D other = D(); other.e.f = 99; int f = m.f; m = null;\n"
     "  return (alive * 10000 + f * 100 + C0.Gone); } }\n",
     511},
    // A reference to the second parent part of an embedded object.
    {"SecondParentViewOfAnEmbeddedObject",
     "class A0 { public int a = 1; }\n"
     "class B0 { public int b = 2; public static int Gone; }\n"
     "class C0 : A0, B0 { public int c; public C0(int x) { c = x; } ~C0() { B0.Gone = B0.Gone + 1; } }\n"
     "class H { public C0 e(7); ~H() { B0.Gone = B0.Gone + 10; } }\n"
     "class Program {\n"
     "  static B0 AsB(B0 x) { return (x); }\n"
     "  public static int Startup(string s) {\n"
     "    H h = H(); B0 bp = AsB(h.e); h = null; int alive = B0.Gone;\n"
     "    H other = H(); other.e.b = 99; int b = bp.b; bp = null;\n"
     "    return (alive * 10000 + b * 100 + B0.Gone); } }\n",
     211},
    // The event's handler holds the embedded object; the event goes when Fire returns.
    {"EventBoundToAnEmbeddedObjectsMethod",
     "event int Ask();\n"
     "class C0 { public int f; public static int Gone; public C0(int x) { f = x; } ~C0() { Gone = Gone + 1; }\n"
     "  public int Read() { return (f); } }\n"
     "class C1 { public C0 e(7); ~C1() { C0.Gone = C0.Gone + 10; } }\n"
     "class Program {\n"
     "  static int Fire() {\n"
     "    C1 b = C1(); Ask t; t = b.e.Read; b = null; int alive = C0.Gone;\n"
     "    C1 other = C1(); other.e.f = 99; return (alive * 100 + t()); }\n"
     "  public static int Startup(string s) { int r = Fire(); return (r * 100 + C0.Gone); } }\n",
     722},
};
