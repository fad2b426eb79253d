// Members of generic instances named through the instance in an expression, with the instance used
// as a type nowhere else: the name makes the instance while the routines are compiled, and it (with
// every instance made along the name's qualifiers and arguments, and the classes and events nested
// in them) is complete before the member is used. And the methods an event cannot be bound to.
#include "EndToEndCase.h"

namespace {

const KEndToEndCase StaticMembers[] = {
    Returns("StaticMethodOfAnInstance",
            "class Util<T> { public static int One() { return (1); } }\n"
            "class Program { public static int Startup(string args) { return (Util<int>.One() + 6); } }\n",
            7),
    Returns("StaticFieldOfAnInstanceSetAndRead",
            "class Util<T> { public static int N; }\n"
            "class Program { public static int Startup(string args) { Util<int>.N = 4; return (Util<int>.N + 1); } }\n",
            5),
    Returns("StaticPropertyOfAnInstanceWrittenAndRead",
            "class Util<T> { static int n; public static int P { read { return (n); } write { n = value; } } }\n"
            "class Program { public static int Startup(string args) { Util<int>.P = 8; return (Util<int>.P + 1); } }\n",
            9),
    Returns("StaticMethodOfAnInstanceOfAnInstance",
            "class Util<T> { public static int One() { return (1); } }\n"
            "class Program { public static int Startup(string args) { return (Util<Util<int>>.One() + 10); } }\n",
            11),
    Returns("StaticMethodOfAnInstanceInANamespace",
            "namespace Ns { class Util<T> { public static int One() { return (1); } } }\n"
            "class Program { public static int Startup(string args) { return (Ns.Util<int>.One() + 20); } }\n",
            21),
    // The argument's instance is made by the name alone, and has a static slot of its own.
    Returns("StaticMethodOfAnInstanceWithAnInstanceArgument",
            "class Box<T> { public static int K; }\n"
            "class Util<T> { public static int One() { return (1); } }\n"
            "class Program { public static int Startup(string args) { return (Util<Box<int>>.One() + 30); } }\n",
            31),
    Returns("StaticMethodOfAClassNestedInAnInstance",
            "class Outer<T> { public class Inner { public static int Two() { return (2); } } }\n"
            "class Program { public static int Startup(string args) { return (Outer<int>.Inner.Two() + 3); } }\n",
            5),
    // metatype names the instance itself; the event and the class nested in it are its own copies.
    Returns("MetatypeOfAnInstanceWithANestedClassAndEvent",
            "class Outer<T> { public class Inner { public static int Two() { return (2); } } public event Ev(T a); }\n"
            "class Program { public static int Startup(string args) {\n"
            "  if (metatype Outer<int> == null) { return (0); } return (44); } }\n",
            44),
    Returns("EventBoundToAStaticMethodOfAnInstanceAndRaised",
            "event Ev(int a);\n"
            "class Util<T> { public static int Got; public static M(int a) { Got = a; } }\n"
            "class Program { public static int Startup(string args) { Ev e = Util<int>.M; e(12); return (Util<int>.Got); } }\n",
            12),
};
TOVIC_END_TO_END_SUITE(InstanceStaticMemberPrograms, StaticMembers);

// A method with no code of its own (an intrinsic, a native library method) has no address an event
// could call: refused at the method's name.
const KEndToEndCase MethodsWithoutCode[] = {
    {"EventBoundToAnIntrinsic",
     "event Z(object* p, int n);\n"
     "class Program\n{\n    public static int Startup(string args)\n    {\n"
     "        Z e;\n        e = Memory.Zeroize;\n        return (1);\n    }\n}\n",
     255,
     {"[Error] a.tovic (7, 20): Событию нельзя присвоить метод 'Memory.Zeroize(объект*, целочисленное)', у него нет "
      "кода в программе"},
     {},
     KRun::Program},
    {"EventBoundToALibraryMethod",
     "event int F(int a);\n"
     "class Lib\n{\n    public static int Not(int b) library \"tovictestlib\" method \"Not\";\n}\n"
     "class Program\n{\n    public static int Startup(string args)\n    {\n        F f = Lib.Not;\n"
     "        return (1);\n    }\n}\n",
     255,
     {"[Error] a.tovic (10, 19): Событию нельзя присвоить метод 'целочисленное Lib.Not(целочисленное)', у него нет "
      "кода в программе"},
     {},
     KRun::Program},
};
TOVIC_END_TO_END_SUITE(MethodWithoutCodeBindings, MethodsWithoutCode);

}  // namespace
