// Writes the programs of the compile benchmark as .tovic sources, those of the plain shapes each
// beside a .lua program of the same shape (the same classes, fields, accessors and method bodies,
// line for line where the two languages allow), and measures one run of a command: wall time and
// the child's peak memory.
//
//   tovic_compile_bench write <directory>     writes <name>.tovic (and <name>.lua) for every program
//   tovic_compile_bench scales                prints one line per scale shape: its name, then the
//                                             names of its programs, the smaller size first
//   tovic_compile_bench measure <command...>  runs the command once with its output discarded and
//                                             prints "<wall seconds> <CPU seconds> <max RSS in KiB>
//                                             <exit code>"; a run past COMPILE_LIMIT seconds
//                                             (120 unless set) is stopped and reports exit code -1
//
// Every program ends with a class that holds the start procedure. The plain shapes: lines10k and
// lines100k (classes with fields, a property and methods with ordinary bodies, Russian and English
// keywords from class to class), methods5k (one class with 5,000 methods), namespace10k (10,000
// classes in one namespace), chain1k and chain3k (inheritance chains in which every class
// overrides a virtual method and adds its own). The scale shapes hold many names in one scope, at
// 5,000 and at 20,000 names (<shape>5k, <shape>20k), so that the growth of the compile time with
// the number of names shows: the methods, fields, static fields, nested classes or events of one
// class, the parts of one partial class, overloads of one name (also overridden in a derived
// class), the items of one enum, the locals or the parameters of one routine, the string constants
// of one routine, the instances of one generic and the classes of one namespace.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

namespace {

// The words of a class, in one of the two languages. A write accessor's parameter is "value" in
// both: the Russian word "значение" names nothing.
struct KWords {
    const char *Namespace, *Class, *Int, *Public, *Virtual, *Override, *Read, *Write, *Return, *For, *If, *Else;
};
constexpr KWords English = {"namespace", "class", "int",    "public", "virtual", "override",
                            "read",      "write", "return", "for",    "if",      "else"};
constexpr KWords Russian = {"пространство", "класс",  "целочисленное", "открытые", "виртуальные", "замещающие",
                            "чтение",       "запись", "возврат",       "цикл",     "если",        "иначе"};

struct KProgram {
    std::string Tovic, Lua;
};

std::string N(int i) { return std::to_string(i); }

// The texts joined; GCC 12 warns (-Wrestrict, wrongly) about a literal added to a temporary string.
template <class... Parts> std::string Cat(const Parts &...parts) {
    std::string text;
    (text.append(parts), ...);
    return text;
}

// How a class of the program looks.
enum class KShape { Full, Small, Chain };

// One class C<i> of the given shape, deriving C<i-1> in a chain; `w` picks the language.
void AddClass(KProgram &p, int i, KShape shape, const KWords &w) {
    const std::string c = Cat("C", N(i)), a = Cat("a", N(i)), b = Cat("b", N(i));
    std::string &t = p.Tovic;
    std::string &l = p.Lua;
    const bool derived = shape == KShape::Chain && i > 0;
    t += std::string("    ") + w.Class + " " + c + (derived ? " : C" + N(i - 1) : "") + "\n    {\n";
    t += std::string("        ") + w.Int + " " + a + ";\n";
    l += c + " = {}\n" + c + ".__index = " + c + "\n";
    if (derived) l += "setmetatable(" + c + ", C" + N(i - 1) + ")\n";
    l += "function " + c + ".new() local o = setmetatable({}, " + c + "); o." + a + " = 0; return o end\n";
    if (shape == KShape::Small) {
        t += "    }\n";
        return;
    }
    if (shape == KShape::Chain) {
        t += std::string("        ") + w.Public + " " + (derived ? w.Override : w.Virtual) + " " + w.Int + " Step(" +
             w.Int + " x)\n        {\n";
        t += std::string("            ") + w.Return + " (x + " + a + ");\n        }\n";
        t += std::string("        ") + w.Public + " " + w.Int + " Own" + N(i) + "()\n        {\n";
        t += std::string("            ") + w.Return + " (" + a + " * 2);\n        }\n    }\n";
        l += "function " + c + ":Step(x)\n  return x + self." + a + "\nend\n";
        l += "function " + c + ":Own" + N(i) + "()\n  return self." + a + " * 2\nend\n";
        return;
    }
    t += std::string("        ") + w.Int + " " + b + ";\n";
    t += std::string("        ") + w.Public + " " + w.Int + " Size" + N(i) + "\n        {\n";
    t += std::string("            ") + w.Read + " { " + w.Return + " (" + a + " + " + b + "); }\n";
    t += std::string("            ") + w.Write + " { " + a + " = value; }\n        }\n";
    t += std::string("        ") + w.Public + " " + w.Int + " Sum" + N(i) + "(" + w.Int + " x, " + w.Int +
         " y)\n        {\n";
    t += std::string("            ") + w.Int + " s = 0;\n";
    t += std::string("            ") + w.Int + " i;\n";
    t += std::string("            ") + w.For + " (i = 0; i < x; i++)\n            {\n";
    t += std::string("                ") + w.If + " (i > y) s = s + i * 2; " + w.Else + " s = s - 1;\n";
    t += "            }\n";
    t += std::string("            ") + w.Return + " (s + " + a + ");\n        }\n";
    t += std::string("        ") + w.Public + " " + w.Int + " Scale" + N(i) + "(" + w.Int + " k)\n        {\n";
    t += std::string("            ") + w.Int + " r = k * " + b + ";\n";
    t += std::string("            ") + w.If + " (r > 100)\n            {\n";
    t += "                r = (int) (r / 2);\n            }\n";  // "/" of two ints gives a double
    t += std::string("            ") + w.Return + " (r);\n        }\n    }\n";
    l += "function " + c + ":GetSize" + N(i) + "() return self." + a + " + self." + b + " end\n";
    l += "function " + c + ":SetSize" + N(i) + "(value) self." + a + " = value end\n";
    l += "function " + c + ":Sum" + N(i) + "(x, y)\n  local s = 0\n  for i = 0, x - 1 do\n";
    l += "    if i > y then s = s + i * 2 else s = s - 1 end\n  end\n  return s + self." + a + "\nend\n";
    l += "function " + c + ":Scale" + N(i) + "(k)\n  local r = k * self." + b + "\n  if r > 100 then\n";
    l += "    r = r // 2\n  end\n  return r\nend\n";
}

// Classes until the source has at least `lines` lines, in one namespace, alternating the language.
KProgram Classes(int lines, KShape shape, int count = 0) {
    KProgram p;
    p.Tovic = "namespace Bench\n{\n";
    int lineCount = 2;
    for (int i = 0; count > 0 ? i < count : lineCount < lines; ++i) {
        const size_t before = p.Tovic.size();
        AddClass(p, i, shape, i % 2 == 0 ? English : Russian);
        for (size_t k = before; k < p.Tovic.size(); ++k) lineCount += p.Tovic[k] == '\n';
    }
    p.Tovic += "}\n";
    return p;
}

// One class with `count` methods of a few lines each.
KProgram Methods(int count) {
    KProgram p;
    p.Tovic = "class Big\n{\n    int total;\n";
    p.Lua = "Big = {}\nBig.__index = Big\n";
    for (int i = 0; i < count; ++i) {
        const KWords &w = i % 2 == 0 ? English : Russian;
        p.Tovic += std::string("    ") + w.Public + " " + w.Int + " M" + N(i) + "(" + w.Int + " x)\n    {\n";
        p.Tovic += std::string("        ") + w.Return + " (x + total * " + N(i) + ");\n    }\n";
        p.Lua += "function Big:M" + N(i) + "(x)\n  return x + self.total * " + N(i) + "\nend\n";
    }
    p.Tovic += "}\n";
    return p;
}

// --- The scale shapes: many names in one scope ---

// Source lines, each written with a four-space indent per level.
class KLines {
public:
    KLines &operator()(int depth, const std::string &text) {
        out.append(size_t(depth) * 4, ' ');
        out += text;
        out += '\n';
        return *this;
    }
    KProgram Done() { return {std::move(out), {}}; }

private:
    std::string out;
};

// `count` fields of one class, or static fields (`isStatic`), and a method that reads two of them.
KProgram Fields(int count, bool isStatic) {
    const std::string field = isStatic ? "s" : "f";
    KLines l;
    l(0, "class Big")(0, "{");
    for (int i = 0; i < count; ++i) l(1, Cat("public ", isStatic ? "static " : "", "int ", field, N(i), ";"));
    l(1, "public int Sum()")(1, "{")(2, Cat("return (", field, "0 + ", field, N(count - 1), ");"))(1, "}");
    return l(0, "}").Done();
}
KProgram InstanceFields(int count) { return Fields(count, false); }
KProgram StaticFields(int count) { return Fields(count, true); }

// One enum of `count` items.
KProgram EnumItems(int count) {
    KLines l;
    l(0, "enum Big")(0, "{");
    for (int i = 0; i < count; ++i) l(1, Cat("e", N(i), i + 1 < count ? "," : ""));
    return l(0, "}").Done();
}

// One routine declaring `count` locals, each used once.
KProgram Locals(int count) {
    KLines l;
    l(0, "class Big")(0, "{")(1, "public int Run()")(1, "{")(2, "int s = 0;");
    for (int i = 0; i < count; ++i) l(2, Cat("int v", N(i), " = ", N(i), ";"))(2, Cat("s = s + v", N(i), ";"));
    return l(2, "return (s);")(1, "}")(0, "}").Done();
}

// One routine with `count` parameters, two of them read.
KProgram Parameters(int count) {
    KLines l;
    l(0, "class Big")(0, "{")(1, "public int Run(");
    for (int i = 0; i < count; ++i) l(2, Cat("int p", N(i), i + 1 < count ? "," : ")"));
    l(1, "{")(2, Cat("return (p0 + p", N(count - 1), ");"))(1, "}");
    return l(0, "}").Done();
}

// Empty classes K0 .. K<count - 1>, which the shapes below take as arguments.
void ArgumentClasses(KLines &l, int count) {
    for (int i = 0; i < count; ++i) l(0, Cat("class K", N(i)))(0, "{")(0, "}");
}

// `count` instances of one generic, G<K0> .. G<K<count - 1>>, one local each.
KProgram Instances(int count) {
    KLines l;
    l(0, "class G<T>")(0, "{")(1, "public T x;")(0, "}");
    ArgumentClasses(l, count);
    l(0, "class Big")(0, "{")(1, "public Run()")(1, "{");
    for (int i = 0; i < count; ++i) l(2, Cat("G<K", N(i), "> g", N(i), ";"));
    return l(1, "}")(0, "}").Done();
}

// The overloads F(K0) .. F(K<count - 1>) of a class, with `modifier` ("", "virtual ", "override "),
// each returning its number and then `more`.
void OverloadsOfF(KLines &l, int count, const char *modifier, const char *more) {
    for (int i = 0; i < count; ++i)
        l(1, Cat("public ", modifier, "int F(K", N(i), " x)"))(1, "{")(2, Cat("return (", N(i), more, ");"))(1, "}");
}

// `count` overloads F(K<i>) of one name in one class, two of them called.
KProgram Overloads(int count) {
    KLines l;
    ArgumentClasses(l, count);
    l(0, "class Big")(0, "{");
    OverloadsOfF(l, count, "", "");
    l(1, "public int Run()")(1, "{")(2, Cat("return (F(K0()) + F(K", N(count - 1), "()));"))(1, "}");
    return l(0, "}").Done();
}

// `count` virtual overloads F(K<i>) of one name in a class, each overridden in a class derived from
// it.
KProgram Overrides(int count) {
    KLines l;
    ArgumentClasses(l, count);
    l(0, "class Base")(0, "{");
    OverloadsOfF(l, count, "virtual ", "");
    l(0, "}")(0, "class Derived : Base")(0, "{");
    OverloadsOfF(l, count, "override ", " + 1");
    return l(0, "}").Done();
}

// One partial class in `count` parts, each with a field.
KProgram Parts(int count) {
    KLines l;
    for (int i = 0; i < count; ++i) l(0, "partial class Big")(0, "{")(1, Cat("public int f", N(i), ";"))(0, "}");
    return l.Done();
}

// `count` nested classes of one class, each with a field.
KProgram NestedClasses(int count) {
    KLines l;
    l(0, "class Big")(0, "{");
    for (int i = 0; i < count; ++i) l(1, Cat("public class N", N(i)))(1, "{")(2, "public int a;")(1, "}");
    return l(0, "}").Done();
}

// `count` events of one class.
KProgram Events(int count) {
    KLines l;
    l(0, "class Big")(0, "{");
    for (int i = 0; i < count; ++i) l(1, Cat("public event E", N(i), "(int v);"));
    return l(0, "}").Done();
}

// One routine assigning `count` different string constants.
KProgram StringConstants(int count) {
    KLines l;
    l(0, "class Big")(0, "{")(1, "public string Run()")(1, "{")(2, "string s;");
    for (int i = 0; i < count; ++i) l(2, Cat("s = \"c", N(i), "\";"));
    return l(2, "return (s);")(1, "}")(0, "}").Done();
}

KProgram NamespaceClasses(int count) { return Classes(0, KShape::Small, count); }

struct KScaleShape {
    const char *Name;
    KProgram (*Make)(int count);
};
// Each at both sizes; the methods at 5,000 are also the plain methods5k.
constexpr KScaleShape ScaleShapes[] = {
    {"methods", Methods},
    {"fields", InstanceFields},
    {"staticfields", StaticFields},
    {"enumitems", EnumItems},
    {"locals", Locals},
    {"instances", Instances},
    {"namespace", NamespaceClasses},
    {"parameters", Parameters},
    {"overloads", Overloads},
    {"overrides", Overrides},
    {"parts", Parts},
    {"nested", NestedClasses},
    {"events", Events},
    {"strings", StringConstants},
};
constexpr std::pair<int, const char *> ScaleSizes[] = {{5000, "5k"}, {20000, "20k"}};

// The class with the start procedure, without which a compile stops after pass 1.
KProgram WithStart(KProgram p) {
    p.Tovic += "class Program\n{\n    public static Startup(string arguments)\n    {\n    }\n}\n";
    if (!p.Lua.empty()) p.Lua += "function Startup(arguments)\nend\n";
    return p;
}

bool Write(const std::string &path, const std::string &text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return bool(file);
}

// <name>.tovic, and <name>.lua when the program has a Lua twin.
bool WriteProgram(const std::string &dir, const std::string &name, const KProgram &program) {
    const std::string base = dir + "/" + name;
    const KProgram whole = WithStart(program);
    if (Write(base + ".tovic", whole.Tovic) && (whole.Lua.empty() || Write(base + ".lua", whole.Lua))) return true;
    std::fprintf(stderr, "cannot write %s\n", base.c_str());
    return false;
}

int WriteAll(const std::string &dir) {
    const std::pair<const char *, KProgram> programs[] = {
        {"lines10k", Classes(10000, KShape::Full)},         {"lines100k", Classes(100000, KShape::Full)},
        {"namespace10k", Classes(0, KShape::Small, 10000)}, {"chain1k", Classes(0, KShape::Chain, 1000)},
        {"chain3k", Classes(0, KShape::Chain, 3000)},
    };
    for (const auto &[name, program] : programs)
        if (!WriteProgram(dir, name, program)) return 1;
    for (const KScaleShape &shape : ScaleShapes)
        for (const auto &[count, suffix] : ScaleSizes)
            if (!WriteProgram(dir, Cat(shape.Name, suffix), shape.Make(count))) return 1;
    return 0;
}

int PrintScales() {
    for (const KScaleShape &shape : ScaleShapes) {
        std::printf("%s", shape.Name);
        for (const auto &[count, suffix] : ScaleSizes) std::printf(" %s%s", shape.Name, suffix);
        std::printf("\n");
    }
    return 0;
}

// Runs argv once, output discarded; prints the wall and CPU seconds, the child's max RSS and its exit
// code.
int Measure(char **argv) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execv(argv[0], argv);
        _exit(127);
    }
    // A child that runs past the limit (seconds in COMPILE_LIMIT, 120 unless set) is stopped; its
    // exit code is then reported as -1.
    const char *limitText = std::getenv("COMPILE_LIMIT");
    const double limit = limitText != nullptr ? std::atof(limitText) : 120.0;
    int status = 0;
    rusage usage{};
    bool stopped = false;
    for (;;) {
        const pid_t done = wait4(child, &status, WNOHANG, &usage);
        if (done == child) break;
        if (done < 0) return 1;
        if (!stopped && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > limit) {
            kill(child, SIGKILL);
            stopped = true;
        }
        usleep(2000);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int code = stopped ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const auto cpu = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    std::printf("%.4f %.4f %ld %d\n", seconds, cpu(usage.ru_utime) + cpu(usage.ru_stime), usage.ru_maxrss, code);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 3) return WriteAll(argv[2]);
    if (mode == "scales" && argc == 2) return PrintScales();
    if (mode == "measure" && argc > 2) return Measure(argv + 2);
    std::fprintf(stderr, "usage: tovic_compile_bench write <directory> | scales | measure <command...>\n");
    return 2;
}
