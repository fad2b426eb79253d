// A class's routines, static routines, virtual routines, events, enums and parent rows are lists of
// at most 65,535 entries. A class that would pass one ends the compile with message 90 at what
// passes it, and writes no image: a member declared past the limit, a parent named past it, a member
// the compiler adds (a constructor, a destructor, the comparisons of a generic instance) and the
// members a class would inherit past it. A class whose lists are exactly full compiles and runs.
#include <functional>
#include <string>

#include "EndToEndCase.h"

// Named: the end-to-end files are compiled together, and their helpers share names.
namespace member_list_limits {
namespace {

// line(0) .. line(count - 1), each followed by `end`.
std::string Joined(int count, const std::function<std::string(int)> &line, const std::string &end) {
    std::string text;
    for (int i = 0; i < count; ++i) text += line(i) + end;
    return text;
}
std::string Lines(int count, const std::function<std::string(int)> &line) { return Joined(count, line, "\n"); }
std::string N(int i) { return std::to_string(i); }

const std::string StartClass = "class Program { public static int Startup(string a) { return (0); } }\n";

// A class after `header`, its members from the header's line + 2 on: `count` lines from line(i),
// then `more`.
std::string ClassOf(const std::string &header, int count, const std::function<std::string(int)> &line,
                    const std::string &more = "") {
    return header + "\n{\n" + Lines(count, line) + more + "}\n";
}
std::string Big(int count, const std::function<std::string(int)> &line, const std::string &more = "") {
    return ClassOf("class Big", count, line, more);
}
std::string Method(int i) { return "    m" + N(i) + "() { }"; }
std::string StaticMethod(int i) { return "    static s" + N(i) + "() { }"; }
std::string VirtualMethod(int i) { return "    public virtual v" + N(i) + "() { }"; }
std::string NextK(int) { return ", K"; }
std::string NextA(int i) { return ", A" + N(i + 1); }

// The programs are made when their test runs (KProgramText): most are some 65,000 lines.

// Every routine list of one class as full as it gets: the routines with the implicit constructor
// and the copy of the object class's, the static routines with the four comparisons every class
// receives, the virtual routines with the destructor's slot.
std::string FullLists() {
    return Big(65532, Method,
               "    public int Last() { return (7); }\n" + Lines(65530, StaticMethod) +
                   "    public static int LastStatic() { return (20); }\n" + Lines(65533, VirtualMethod) +
                   "    public virtual int LastVirtual() { return (300); }\n") +
           "class Program { public static int Startup(string a) {\n"
           "  Big b = Big(); return (b.Last() + Big.LastStatic() + b.LastVirtual()); } }\n";
}

std::string SeventyThousandMethods() { return Big(70000, Method) + StartClass; }
std::string StaticMethodPastTheLimit() { return Big(65536, StaticMethod) + StartClass; }
std::string VirtualMethodPastTheLimit() { return Big(65536, VirtualMethod) + StartClass; }
std::string EventPastTheLimit() { return Big(65536, [](int i) { return "    event E" + N(i) + "();"; }) + StartClass; }
std::string EnumPastTheLimit() { return Big(65536, [](int i) { return "    enum E" + N(i) + " { A }"; }) + StartClass; }
// The 65,536th parent name of one header; the names are looked up only after the header is read.
std::string ParentPastTheLimit() { return "class K { }\nclass C : K" + Joined(65535, NextK, "") + " { }\n" + StartClass; }
std::string ConstructorPastTheLimit() { return Big(65535, Method) + StartClass; }
std::string DestructorPastTheLimit() { return Big(65535, VirtualMethod) + StartClass; }
std::string ComparisonsOfAnInstancePastTheLimit() {
    return ClassOf("class G<T>", 65532, StaticMethod) +
           "class Program { public static int Startup(string a) { G<int> g; return (0); } }\n";
}
// A with 256 methods, A0 .. A255 each derived from it, and C derived from all of them: each Ai holds
// 259 routines (A's, A's constructor, the object class's and its own), so the 254th parent, A253,
// passes the limit in C, whose own constructor is counted first.
const std::string InheritingHeader = "class C : A0" + Joined(255, NextA, "") + " { }";
std::string InheritedMethodsPastTheLimit() {
    return ClassOf("class A", 256, Method) + Lines(256, [](int i) { return "class A" + N(i) + " : A { }"; }) +
           InheritingHeader + "\n" + StartClass;
}

// Message 90 at (line, column) for the class, in both languages.
KEndToEndCase PastTheLimit(const char *name, std::string (*source)(), int line, int column,
                           const std::string &type = "Big") {
    const std::string place = "a.tovic (" + N(line) + ", " + N(column) + "): ";
    return {name,
            source,
            255,
            {"[Error] " + place + "Class '" + type + "' has more than 65,535 members"},
            {"[Ошибка] " + place + "Класс '" + type + "' содержит больше 65 535 членов"}};
}

const KEndToEndCase LimitCases[] = {
    Returns("ClassWithFullMemberListsRuns", FullLists, 327),
    PastTheLimit("SeventyThousandMethods", SeventyThousandMethods, 65538, 5),
    PastTheLimit("StaticMethodPastTheLimit", StaticMethodPastTheLimit, 65538, 12),
    PastTheLimit("VirtualMethodPastTheLimit", VirtualMethodPastTheLimit, 65538, 20),
    PastTheLimit("EventPastTheLimit", EventPastTheLimit, 65538, 5),
    PastTheLimit("EnumPastTheLimit", EnumPastTheLimit, 65538, 5),
    PastTheLimit("ParentPastTheLimit", ParentPastTheLimit, 2, 11 + 3 * 65535, "C"),
    PastTheLimit("ImplicitConstructorPastTheLimit", ConstructorPastTheLimit, 1, 7),
    PastTheLimit("ImplicitDestructorPastTheLimit", DestructorPastTheLimit, 1, 7),
    PastTheLimit("ComparisonsOfAnInstancePastTheLimit", ComparisonsOfAnInstancePastTheLimit, 1, 7, "G<целочисленное>"),
    PastTheLimit("InheritedMethodsPastTheLimit", InheritedMethodsPastTheLimit, 259 + 256 + 1,
                 int(InheritingHeader.find(" A253,")) + 2, "C"),
};
TOVIC_END_TO_END_SUITE(MemberListLimits, LimitCases);

}  // namespace
}  // namespace member_list_limits
