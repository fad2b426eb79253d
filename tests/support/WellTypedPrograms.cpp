/*
 * Builds, from a seed, the text of a program together with the number its start procedure is
 * expected to return. While a step appends statements to the text, it applies the same effects to
 * C++ variables that mirror the program's own, so a change to one side needs the same change to
 * the other. Features put classes, enums and events into one string, fields and routines of the
 * program class into another, and statements into the start procedure or a routine it calls. A
 * glue step after each feature changes the running result further, and the strings are joined at
 * the end.
 */
#include "support/WellTypedPrograms.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/SourceGenerator.h"

namespace {
// Named as well, so that a unity build next to the other generator keeps the two tables apart.
namespace well_typed {

// The language's words the programs use, Russian and English. The implicit parameter of a write
// accessor is named "value" in sources of either language.
enum KWord {
    // The values index both Words and the writer's `english` array, so a new word goes before
    // WWordCount and needs its row at the same position in the table.
    WClass,
    WPublic,
    WStatic,
    WReturn,
    WInt,
    WIf,
    WElse,
    WFor,
    WEnum,
    WEvent,
    WRead,
    WWrite,
    WValue,
    WNull,
    WString,
    WOperator,
    WBool,
    WVirtual,
    WOverride,
    WWordCount
};

// Rows follow KWord; column 0 is Russian and column 1 English. The size is fixed by WWordCount, so
// a row left out at the end would compile as null pointers, from which W() cannot build a string.
const char *const Words[WWordCount][2] = {
    {"класс", "class"},         {"открытые", "public"},   {"статические", "static"},
    {"возврат", "return"},      {"целочисленное", "int"}, {"если", "if"},
    {"иначе", "else"},          {"цикл", "for"},          {"перечисление", "enum"},
    {"событие", "event"},       {"чтение", "read"},       {"запись", "write"},
    {"value", "value"},         {"пусто", "null"},        {"строка", "string"},
    {"оператор", "operator"},   {"логическое", "bool"},   {"виртуальные", "virtual"},
    {"замещающие", "override"},
};

// Names of the declared things, English and Russian; each gets its feature's number appended.
enum KName { NUtil, NPlain, NMode, NSwitch, NWheel, NSignal, NAsk, NHost, NSub, NGen, NCounter, NOwner, NNameCount };

// The columns stand the other way round from Words: 0 is English and 1 Russian, as N() expects.
const char *const NameTexts[NNameCount][2] = {
    {"Util", "Утиль"},    {"Plain", "Простой"}, {"Mode", "Режим"},      {"Switch", "Ключ"},
    {"Wheel", "Колесо"},  {"Signal", "Сигнал"}, {"Ask", "Вопрос"},      {"Host", "Хозяин"},
    {"Sub", "Наследник"}, {"Gen", "Общий"},     {"Counter", "Счетчик"}, {"Owner", "Владелец"},
};

// EnumCasts takes the first two to five of these, so its largest item count must not exceed the
// length of this table.
const char *const ItemNames[] = {"Off", "On", "Idle", "Busy", "Done"};

// Keeps the running result below this bound, so that no sum comes near the limits of an int.
constexpr int kBound = 1000;

// Meant for one Program() call per object: declarations, members and the counters are appended to
// or counted up and are not cleared, so a second call would carry the first one's text along.
class KWellTypedWriter {
public:
    // Languages are drawn before any text is built. Mode 0 gives Russian words, mode 1 English
    // words, and mode 2 a separate draw for each word.
    explicit KWellTypedWriter(uint32_t seed) : r(seed) {
        // In a mix each word keeps one language throughout, so that a word's text never depends on
        // the order in which the parts of one line are built.
        const uint32_t mode = r.Below(3);
        for (int word = 0; word < WWordCount; ++word) english[word] = mode == 2 ? r.OneIn(2) : mode == 1;
        // Drawn apart from the words' language, so English keywords can stand beside Russian
        // names.
        russianNames = r.OneIn(2);
    }

    // Runs two to five rounds of a feature followed by glue. The start procedure's local `r`
    // begins at the same number as `value`, and from there on the two must move together.
    KWellTypedProgram Program() {
        value = static_cast<int>(r.Below(50));
        std::string body = "    " + W(WInt) + " r = " + std::to_string(value) + ";\n";
        for (uint32_t n = 2 + r.Below(4); n > 0; --n) {
            Feature(body);
            Glue(body);
        }
        // Events spells this class name again when it binds a handler through `Program.`, so both
        // places must agree.
        const std::string program = russianNames ? "Программа" : "Program";
        const std::string start = russianNames ? "СтартПрограммы" : "Startup";
        // Joined last, because the features fill declarations and members while the body is being
        // written.
        std::string source = declarations;
        source += W(WClass) + " " + program + " {\n" + members;
        source += "  " + W(WPublic) + " " + W(WStatic) + " " + W(WInt) + " " + start + "(" + W(WString) + " args) {\n" +
                  body + "    " + W(WReturn) + " (r);\n  }\n}\n";
        // The second part is what `r` holds when the start procedure returns it.
        return {source, value};
    }

private:
    // ---- Words and names ----
    std::string W(KWord word) const { return Words[word][english[word] ? 1 : 0]; }
    // The feature's number keeps the names of two features of the same kind apart, for example
    // Util1 and Util3. Their static fields are apart too, so each feature can start its
    // expectations from zero.
    std::string N(KName name, int id) const { return NameTexts[name][russianNames ? 1 : 0] + std::to_string(id); }
    std::string PublicStatic() { return W(WPublic) + " " + W(WStatic) + " "; }
    std::string Ret(const std::string &expression) { return W(WReturn) + " (" + expression + ");"; }
    // One counter serves all base names and all features. Statements of several features may share
    // the start procedure's scope, and this keeps their locals from clashing.
    std::string Local(const std::string &base) { return base + std::to_string(++locals); }
    // Draws from 0 to n - 1, so a caller that wants n itself included passes n + 1. An n of 0
    // gives 0, and a negative n must not be passed, since the cast would make it huge.
    int Small(int n) { return static_cast<int>(r.Below(static_cast<uint64_t>(n))); }

    // ---- The running result ----
    void Add(std::string &out, const std::string &expression, int amount) {
        // The expression is pasted in without parentheses, so one that binds more loosely than
        // `+`, such as a conditional, has to bring its own.
        out += "    r = r + " + expression + ";\n";
        // `amount` is worked out by the caller from its mirror variables and must be what the
        // expression yields at this point of the program.
        value += amount;
    }
    // The program subtracts in a loop where C++ takes the remainder: 2345 becomes 1345, then 345,
    // and 2345 % 1000 is 345. The two agree because the steps keep the result from going below
    // zero.
    void Bound(std::string &out) {
        out +=
            "    " + W(WFor) + " (; r >= " + std::to_string(kBound) + "; r = r - " + std::to_string(kBound) + ") { }\n";
        value %= kBound;
    }

    // Sometimes each instance of a feature's generic class is also the type of a static field, so
    // that instances named only in expressions and instances used as types both occur.
    template <typename KInstance> void MaybeUsedAsTypes(const KInstance &instance, int count) {
        // The fields made here are not assigned or read by later statements, so `value` stays as
        // it is. `count` has to match the number of cases the caller's `instance` tells apart.
        if (!r.OneIn(3)) return;
        for (int argument = 0; argument < count; ++argument)
            members += "  " + W(WStatic) + " " + instance(argument) + " " + Local("kept") + ";\n";
    }

    // ---- Features ----
    // One feature's statements, in the start procedure or in a routine of its own that takes the
    // running result and gives it back.
    void Feature(std::string &body) {
        // Counts from 1 and goes into the names the feature declares, whichever kind is drawn
        // below.
        const int id = ++features;
        std::string statements;
        switch (r.Below(4)) {
        case 0:
            GenericStatics(statements, id);
            break;
        case 1:
            EnumCasts(statements, id);
            break;
        case 2:
            Events(statements, id);
            break;
        default:
            EmbeddedObjects(statements, id);
        }
        // The statements are already built and counted in `value`, so both placements must have
        // the same effect on the result.
        if (r.OneIn(2)) {
            body += statements;
        } else {
            // The parameter is called `r` like the start procedure's local, which lets the same
            // statements work unchanged in either place.
            members += "  " + W(WStatic) + " " + W(WInt) + " Part" + std::to_string(id) + "(" + W(WInt) + " r) {\n" +
                       statements + "    " + Ret("r") + "\n  }\n";
            body += "    r = Part" + std::to_string(id) + "(r);\n";
        }
        // Applied in the start procedure even when the feature has its own routine, after the
        // routine's result has been assigned to `r`.
        Bound(body);
    }

    // A generic class whose static members are named through its instances: `Util<int>.One()`,
    // `Util<Util<int>>.N = 4`, a static property, a call whose argument is another instance's call.
    void GenericStatics(std::string &out, int id) {
        const std::string util = N(NUtil, id), plain = N(NPlain, id);
        // These numbers are written into the class as literals and used again below for the
        // expected amounts. Each is drawn in a declarator of its own, which fixes the order of the
        // draws.
        const int one = 1 + Small(9), twice = Small(9), extra = Small(9), inst = Small(9);
        declarations += W(WClass) + " " + plain + " { " + W(WPublic) + " " + W(WInt) + " z; }\n";
        declarations += W(WClass) + " " + util + "<T> {\n  " + PublicStatic() + W(WInt) + " N;\n  " + W(WPublic) +
                        " T held;\n  " + PublicStatic() + W(WInt) + " One() { " + Ret(std::to_string(one)) + " }\n  " +
                        PublicStatic() + W(WInt) + " Twice(" + W(WInt) + " a) { " +
                        Ret("a * 2 + " + std::to_string(twice)) + " }\n  " + PublicStatic() + W(WInt) + " P { " +
                        W(WRead) + " { " + Ret("N + " + std::to_string(extra)) + " } " + W(WWrite) +
                        " { N = " + W(WValue) + "; } }\n  " + W(WPublic) + " " + W(WInt) + " Inst(" + W(WInt) +
                        " a) { " + Ret("a + " + std::to_string(inst)) + " }\n}\n";
        std::map<int, int> statics;  // N of each instance, by its argument's number
        // The argument number names one instance and is also its key in `statics`. `Util<int>` (0)
        // and `Util<Util<int>>` (3) are different instances, so a write to N of one must leave the
        // other's N alone.
        auto instance = [&](int argument) {
            switch (argument) {
            case 0:
                return util + "<" + W(WInt) + ">";
            case 1:
                return util + "<" + W(WBool) + ">";
            case 2:
                return util + "<" + plain + ">";
            case 3:
                return util + "<" + util + "<" + W(WInt) + ">>";
            default:
                return util + "<" + util + "<" + plain + ">>";
            }
        };
        MaybeUsedAsTypes(instance, 5);
        for (uint32_t n = 2 + r.Below(5); n > 0; --n) {
            const int argument = Small(5), v = Small(50);
            const std::string u = instance(argument);
            switch (r.Below(7)) {
            case 0:
                Add(out, u + ".One()", one);
                break;
            case 1:
                // Twice gives a * 2 plus the literal: with v = 7 and twice = 3 the program adds
                // 17.
                Add(out, u + ".Twice(" + std::to_string(v) + ")", 2 * v + twice);
                break;
            case 2:
                out += "    " + u + ".N = " + std::to_string(v) + ";\n";
                // Recorded so that later reads through the same instance, in whatever step they
                // come, expect this number.
                statics[argument] = v;
                Add(out, instance(argument) + ".N", v);
                break;
            case 3:
                out += "    " + u + ".P = " + std::to_string(v) + ";\n";
                // The setter of P stores into N without change, while the getter adds `extra`.
                // With v = 7 and extra = 3, N becomes 7 and P reads 10.
                statics[argument] = v;
                Add(out, instance(argument) + ".P", v + extra);
                break;
            case 4:
                // An instance not written so far has no entry yet; the map then supplies 0, so the
                // expected result is `extra`, on the basis that N starts at zero.
                Add(out, u + ".P", statics[argument] + extra);
                break;
            case 5: {
                const int other = Small(5);
                // One() returns the same literal in every instance, so the amount does not depend
                // on `other`.
                Add(out, u + ".Twice(" + instance(other) + ".One())", 2 * one + twice);
                break;
            }
            default: {
                // The instance used as a type as well.
                const std::string name = Local("u");
                // Inst is an instance method, so this case needs an object; it reads no static
                // state and leaves `statics` alone.
                out += "    " + u + " " + name + " = " + instance(argument) + "();\n";
                Add(out, name + ".Inst(" + std::to_string(v) + ")", v + inst);
            }
            }
        }
    }

    // An enum read and written through an instance property and indexers, cast to int and back:
    // `(int) s.State`, `(Mode) w[1]`, `s[1] = Mode.On`.
    void EnumCasts(std::string &out, int id) {
        const std::string mode = N(NMode, id), sw = N(NSwitch, id), wheel = N(NWheel, id);
        // The number behind each item, in step with ItemNames. `next` is at least one above the
        // previous item, so the numbers are distinct and comparing two items is the same as
        // comparing their numbers.
        std::vector<int> values;
        declarations += W(WEnum) + " " + mode + " { ";
        int next = 0;
        const int itemCount = 2 + Small(4);
        for (int i = 0; i < itemCount; ++i) {
            if (i > 0) declarations += ", ";
            declarations += ItemNames[i];
            if (r.OneIn(2)) {
                // An explicit number may skip ahead but not go back. After Off = 0, `next` is 1; a
                // draw of 2 writes `On = 3`, and a following Idle without a number gets 4.
                next += Small(6);
                declarations += " = " + std::to_string(next);
            }
            values.push_back(next++);
        }
        declarations += " }\n";
        // Every accessor of this class works on the one field `s`: State casts it, Raw passes it
        // through, and the indexer reads `s + i` and stores the written number minus i.
        declarations += W(WClass) + " " + sw + " {\n  " + W(WInt) + " s;\n  " + W(WPublic) + " " + mode + " State { " +
                        W(WRead) + " { " + Ret("(" + mode + ") s") + " } " + W(WWrite) + " { s = (" + W(WInt) + ") " +
                        W(WValue) + "; } }\n  " + W(WPublic) + " " + W(WInt) + " Raw { " + W(WRead) + " { " + Ret("s") +
                        " } " + W(WWrite) + " { s = " + W(WValue) + "; } }\n  " + W(WPublic) + " " + mode + " " +
                        W(WOperator) + "[" + W(WInt) + " i] { " + W(WRead) + " { " + Ret("(" + mode + ") (s + i)") +
                        " } " + W(WWrite) + " { s = (" + W(WInt) + ") " + W(WValue) + " - i; } }\n}\n";
        // The indexer is shifted by 2 * i both ways, so writing 11 to index 2 leaves b = 7, and
        // reading index 3 then gives 13.
        declarations += W(WClass) + " " + wheel + " {\n  " + W(WInt) + " b;\n  " + W(WPublic) + " " + W(WInt) + " " +
                        W(WOperator) + "[" + W(WInt) + " i] { " + W(WRead) + " { " + Ret("b + i * 2") + " } " +
                        W(WWrite) + " { b = " + W(WValue) + " - i * 2; } }\n}\n";
        const std::string s = Local("s"), w = Local("w");
        out += "    " + sw + " " + s + " = " + sw + "();\n    " + wheel + " " + w + " = " + wheel + "();\n";
        // `state` mirrors the field `s` of the first object and `base` the field `b` of the
        // second; both are expected to start at zero.
        int state = 0, base = 0;
        auto item = [&](int i) { return mode + "." + ItemNames[i]; };
        for (uint32_t n = 3 + r.Below(6); n > 0; --n) {
            const int k = Small(itemCount), i = Small(4);
            switch (r.Below(11)) {
            case 0:
                out += "    " + s + ".State = " + item(k) + ";\n";
                state = values[k];
                Add(out, "(" + W(WInt) + ") " + s + ".State", state);
                break;
            case 1: {
                // May be a number that no item has. The casts are still expected to carry it
                // through unchanged.
                const int raw = Small(30);
                out += "    " + s + ".Raw = " + std::to_string(raw) + ";\n";
                state = raw;
                Add(out, "(" + W(WInt) + ") " + s + ".State", state);
                break;
            }
            case 2:
                Add(out, "(" + W(WInt) + ") " + s + "[" + std::to_string(i) + "]", state + i);
                break;
            case 3: {
                // Kept at or below the item's number, so that the stored difference is not
                // negative. With an item of 4 and an index of 3, s becomes 1 and Raw reads 1.
                const int at = Small(values[k] + 1);
                out += "    " + s + "[" + std::to_string(at) + "] = " + item(k) + ";\n";
                state = values[k] - at;
                Add(out, s + ".Raw", state);
                break;
            }
            case 4: {
                // Starting from 2 * i keeps `base` from going below zero: for i = 2 and a draw of
                // 7, v is 11 and base 7.
                const int v = 2 * i + Small(20);
                out += "    " + w + "[" + std::to_string(i) + "] = " + std::to_string(v) + ";\n";
                base = v - 2 * i;
                break;
            }
            case 5: {
                const std::string m = Local("m");
                out += "    " + mode + " " + m + " = (" + mode + ") " + w + "[" + std::to_string(i) + "];\n";
                // The cast value equals the item exactly when the numbers do. Both branches add
                // something, so taking the wrong one changes the result.
                const bool equal = base + 2 * i == values[k];
                out += "    " + W(WIf) + " (" + m + " == " + item(k) + ") r = r + 1; " + W(WElse) + " r = r + 2;\n";
                value += equal ? 1 : 2;
                break;
            }
            case 6:
                // Goes from int to the enum and back, and must give the same number even where no
                // item has it.
                Add(out, "(" + W(WInt) + ") (" + mode + ") " + w + "[" + std::to_string(i) + "]", base + 2 * i);
                break;
            case 7: {
                const std::string m = Local("m");
                out += "    " + mode + " " + m + " = (" + mode + ") " + s + ".Raw;\n";
                out += "    " + W(WIf) + " (" + m + " != " + item(k) + ") r = r + 3;\n";
                // There is no else branch in the text, so equal numbers leave both the program and
                // `value` unchanged.
                if (state != values[k]) value += 3;
                break;
            }
            case 8:
                out += "    " + w + "[0] = (" + W(WInt) + ") " + s + ".State;\n";
                // Index 0 has a shift of 0, so the number of the state is stored as it is.
                base = state;
                Add(out, w + "[0]", base);
                break;
            case 9:
                out += "    " + s + ".State = (" + mode + ") " + w + "[" + std::to_string(i) + "];\n";
                // Copies the shifted number of one object into the other, from int through the
                // enum; from here on the two change independently.
                state = base + 2 * i;
                Add(out, s + ".Raw", state);
                break;
            default:
                // The comparison is made on what the indexer getter returns, `s + i` as an enum,
                // so the expectation tests state + i against the item's number.
                out += "    " + W(WIf) + " (" + s + "[" + std::to_string(i) + "] == " + item(k) + ") r = r + 4;\n";
                if (state + i == values[k]) value += 4;
            }
        }
    }

    // Events with and without a result bound to static methods, instance methods (a virtual one
    // overridden, one bound inside its own object), methods of a generic instance and static methods
    // of generic instances named through the instance, then fired.
    void Events(std::string &out, int id) {
        const std::string signal = N(NSignal, id), ask = N(NAsk, id), host = N(NHost, id), gen = N(NGen, id),
                          sub = N(NSub, id);
        const std::string seen = "seen" + std::to_string(id), note = "Note" + std::to_string(id),
                          plus = "Plus" + std::to_string(id);
        // The factors start at 1, so a handler that is fired with a nonzero number changes its
        // sum, and a call that did not happen shows. The plain addends may be 0.
        const int addTimes = 1 + Small(4), putTimes = 1 + Small(4), askPlus = Small(9), genPut = Small(9),
                  genAddTimes = 1 + Small(3), twicePlus = Small(9), plusPlus = Small(9), bumpTimes = 1 + Small(4);
        // The variable is declared with the base class in either case, and this decides which
        // class is created. It matters to Bump, the one overridden method.
        const bool hostIsSub = r.OneIn(2);
        declarations += W(WEvent) + " " + signal + "(" + W(WInt) + " a);\n";
        declarations += W(WEvent) + " " + W(WInt) + " " + ask + "(" + W(WInt) + " a);\n";
        // Self declares an event local, binds Add of its own object without naming the object,
        // fires it and returns the new sum. That path must reach the same `sum` as a handler bound
        // from outside.
        declarations += W(WClass) + " " + host + " {\n  " + W(WPublic) + " " + W(WInt) + " sum;\n  " + PublicStatic() +
                        W(WInt) + " total;\n  " + W(WPublic) + " Add(" + W(WInt) + " a) { sum = sum + a * " +
                        std::to_string(addTimes) + "; }\n  " + PublicStatic() + "Put(" + W(WInt) +
                        " a) { total = total + a * " + std::to_string(putTimes) + "; }\n  " + W(WPublic) + " " +
                        W(WInt) + " Ask(" + W(WInt) + " a) { " + Ret("a + sum + " + std::to_string(askPlus)) +
                        " }\n  " + W(WPublic) + " " + W(WVirtual) + " Bump(" + W(WInt) + " a) { sum = sum + a; }\n  " +
                        W(WPublic) + " " + W(WInt) + " Self(" + W(WInt) + " a) { " + signal + " e; e = Add; e(a); " +
                        Ret("sum") + " }\n}\n";
        // The override multiplies where the base method adds `a` once, which makes the two
        // distinguishable in `sum` when bumpTimes is above 1.
        declarations += W(WClass) + " " + sub + " : " + host + " {\n  " + W(WPublic) + " " + W(WOverride) + " Bump(" +
                        W(WInt) + " a) { sum = sum + a * " + std::to_string(bumpTimes) + "; }\n}\n";
        declarations += W(WClass) + " " + gen + "<T> {\n  " + W(WPublic) + " T held;\n  " + W(WPublic) + " " + W(WInt) +
                        " sum;\n  " + PublicStatic() + W(WInt) + " total;\n  " + W(WPublic) + " Add(" + W(WInt) +
                        " a) { sum = sum + a * " + std::to_string(genAddTimes) + "; }\n  " + PublicStatic() + "Put(" +
                        W(WInt) + " a) { total = total + a + " + std::to_string(genPut) + "; }\n  " + W(WPublic) + " " +
                        W(WInt) + " Ask(" + W(WInt) + " a) { " + Ret("a * 2 + sum") + " }\n  " + PublicStatic() +
                        W(WInt) + " Twice(" + W(WInt) + " a) { " + Ret("a * 2 + " + std::to_string(twicePlus)) +
                        " }\n}\n";
        // These go into the program class itself, so they can be named bare from the start
        // procedure and from a feature's routine.
        members += "  " + W(WStatic) + " " + W(WInt) + " " + seen + ";\n  " + W(WStatic) + " " + note + "(" + W(WInt) +
                   " a) { " + seen + " = " + seen + " + a; }\n  " + W(WStatic) + " " + W(WInt) + " " + plus + "(" +
                   W(WInt) + " a) { " + Ret("a + " + std::to_string(plusPlus)) + " }\n";
        // Here too the number is the key for static state: genTotals holds one total per instance,
        // while genSum belongs to the single object made from gArgument.
        auto instance = [&](int argument) {
            switch (argument) {
            case 0:
                return gen + "<" + W(WInt) + ">";
            case 1:
                return gen + "<" + W(WBool) + ">";
            case 2:
                return gen + "<" + host + ">";
            default:
                return gen + "<" + gen + "<" + W(WInt) + ">>";
            }
        };
        MaybeUsedAsTypes(instance, 4);
        const std::string e = Local("e"), q = Local("q"), h = Local("h"), g = Local("g");
        const int gArgument = Small(4);
        out += "    " + signal + " " + e + ";\n    " + ask + " " + q + ";\n";
        out += "    " + host + " " + h + " = " + (hostIsSub ? sub : host) + "();\n";
        out += "    " + instance(gArgument) + " " + g + " = " + instance(gArgument) + "();\n";
        // Mirrors of the fields that the handlers write, each starting at zero like the totals in
        // genTotals.
        int seenValue = 0, hostSum = 0, hostTotal = 0, genSum = 0;
        std::map<int, int> genTotals;
        // What firing the bound handler with a does; null until something is bound.
        std::function<void(int)> fire;
        // The counterpart of `fire` for the event with a result. It returns what the bound method
        // would return at the moment of the call.
        std::function<int(int)> answer;
        for (uint32_t n = 3 + r.Below(6); n > 0; --n) {
            const int v = Small(20), argument = Small(4);
            switch (r.Below(14)) {
            case 0:
                // The class name in front must be the one Program() writes. Bare and qualified
                // names bind the same routine, so one mirror serves both.
                out += "    " + e + " = " + (r.OneIn(2) ? note : (russianNames ? "Программа." : "Program.") + note) +
                       ";\n";
                fire = [&](int a) { seenValue += a; };
                break;
            case 1:
                out += "    " + e + " = " + host + ".Put;\n";
                fire = [&, putTimes](int a) { hostTotal += a * putTimes; };
                break;
            case 2:
                out += "    " + e + " = " + h + ".Add;\n";
                // hostSum is captured by reference, since the handler adds to the object's current
                // sum whenever it is fired, perhaps several steps after the binding.
                fire = [&, addTimes](int a) { hostSum += a * addTimes; };
                break;
            case 3:
                out += "    " + e + " = " + g + ".Add;\n";
                fire = [&, genAddTimes](int a) { genSum += a * genAddTimes; };
                break;
            case 4:
                out += "    " + e + " = " + instance(argument) + ".Put;\n";
                // `argument` must be copied: it is a variable of this loop round, while `fire` is
                // kept for later rounds. The totals are captured by reference so that their
                // changes last.
                fire = [&, argument, genPut](int a) { genTotals[argument] += a + genPut; };
                break;
            case 5:
                if (r.OneIn(2)) {
                    out += "    " + q + " = " + h + ".Ask;\n";
                    // Reads hostSum at the time of the call. If Ask is bound while the sum is 4
                    // and Add raises it to 10 before `q` is called, the answer counts 10.
                    answer = [&, askPlus](int a) { return a + hostSum + askPlus; };
                } else {
                    out += "    " + q + " = " + plus + ";\n";
                    answer = [plusPlus](int a) { return a + plusPlus; };
                }
                break;
            case 6:
                if (r.OneIn(2)) {
                    out += "    " + q + " = " + g + ".Ask;\n";
                    answer = [&](int a) { return a * 2 + genSum; };
                } else {
                    out += "    " + q + " = " + instance(argument) + ".Twice;\n";
                    answer = [twicePlus](int a) { return a * 2 + twicePlus; };
                }
                break;
            case 7:
            case 8:
                // Until a handler is bound the step writes nothing, so the program does not fire
                // an unbound event.
                if (fire) {
                    out += "    " + e + "(" + std::to_string(v) + ");\n";
                    fire(v);
                }
                break;
            case 9:
                // Firing this event changes none of the mirrored fields, so adding the answer to
                // the result is its whole effect.
                if (answer) Add(out, q + "(" + std::to_string(v) + ")", answer(v));
                break;
            case 10:
                switch (r.Below(4)) {
                case 0:
                    Add(out, seen, seenValue);
                    break;
                case 1:
                    Add(out, h + ".sum", hostSum);
                    break;
                case 2:
                    Add(out, host + ".total", hostTotal);
                    break;
                default:
                    Add(out, g + ".sum", genSum);
                }
                break;
            case 11:
                out += "    " + e + " = " + h + ".Bump;\n";
                // Binding through the base-class variable must still reach the override of the
                // created object. With a = 5 and bumpTimes = 3 the sum grows by 15 for the derived
                // class and by 5 for the base class.
                fire = [&, bumpTimes, hostIsSub](int a) { hostSum += hostIsSub ? a * bumpTimes : a; };
                break;
            case 12:
                // Raised before the Add because Self returns the sum after its own event has
                // fired: from 4, with v = 5 and addTimes = 3, it returns 19.
                hostSum += v * addTimes;
                Add(out, h + ".Self(" + std::to_string(v) + ")", hostSum);
                break;
            default:
                // An instance whose Put has not been fired has no entry, and the map gives 0 for
                // it.
                Add(out, instance(argument) + ".total", genTotals[argument]);
            }
        }
        // Everything the handlers did, once more, so that no effect goes unchecked.
        Add(out, seen + " + " + h + ".sum + " + host + ".total + " + g + ".sum",
            seenValue + hostSum + hostTotal + genSum);
    }

    // Embedded objects: a field in constructor form, read, changed, passed by value, returned, an
    // embedded local in a block of its own, and the owner's release; the destructors are counted.
    void EmbeddedObjects(std::string &out, int id) {
        const std::string counter = N(NCounter, id), owner = N(NOwner, id);
        const std::string take = "Take" + std::to_string(id), same = "Same" + std::to_string(id);
        // `start` is the number the embedded object gets from the field's constructor form, so
        // each new owner begins with it again.
        const int start = Small(20), getPlus = Small(9);
        // Gone is static and is raised by the destructor, which turns the moment of destruction
        // into a number the program can add to its result.
        declarations += W(WClass) + " " + counter + " {\n  " + PublicStatic() + W(WInt) + " Gone;\n  " + W(WPublic) +
                        " " + W(WInt) + " n;\n  " + W(WPublic) + " " + counter + "(" + W(WInt) + " v) { n = v; }\n  ~" +
                        counter + "() { Gone = Gone + 1; }\n  " + W(WPublic) + " " + W(WInt) + " Get() { " +
                        Ret("n + " + std::to_string(getPlus)) + " }\n}\n";
        declarations += W(WClass) + " " + owner + " {\n  " + W(WPublic) + " " + W(WInt) + " z;\n  " + W(WPublic) + " " +
                        counter + " c(" + std::to_string(start) + ");\n}\n";
        // One routine takes the object and returns a number, the other hands the reference back.
        // Neither may destroy the object, so Gone must not move when they are called.
        members += "  " + W(WStatic) + " " + W(WInt) + " " + take + "(" + counter + " c) { " + Ret("c.n * 2") +
                   " }\n  " + W(WStatic) + " " + counter + " " + same + "(" + counter + " c) { " + Ret("c") + " }\n";
        const std::string o = Local("o");
        out += "    " + owner + " " + o + " = " + owner + "();\n";
        // `n` mirrors the number in the current owner's embedded object, `gone` the destructor
        // count, and `alive` whether the owner variable holds an object.
        int n = start, gone = 0;
        bool alive = true;
        for (uint32_t steps = 3 + r.Below(6); steps > 0; --steps) {
            const int v = Small(30);
            // After a release the next step builds a new owner and does nothing else, so no
            // statement reads through a null variable. The count in `gone` carries on.
            if (!alive) {
                out += "    " + o + " = " + owner + "();\n";
                n = start;
                alive = true;
                continue;
            }
            switch (r.Below(9)) {
            case 0:
                Add(out, o + ".c.n", n);
                break;
            case 1:
                out += "    " + o + ".c.n = " + std::to_string(v) + ";\n";
                n = v;
                break;
            case 2:
                Add(out, o + ".c.Get()", n + getPlus);
                break;
            case 3:
                Add(out, take + "(" + o + ".c)", 2 * n);
                break;
            case 4: {
                const std::string x = Local("x");
                out += "    " + counter + " " + x + " = " + same + "(" + o + ".c);\n";
                Add(out, x + ".n", n);
                // Drops the extra reference at once. If it stayed, a later release of the owner
                // would not destroy the embedded object, and the expected count would be too high.
                out += "    " + x + " = " + W(WNull) + ";\n";
                break;
            }
            case 5: {
                const std::string k = Local("k");
                out += "    {\n      " + counter + " " + k + "(" + std::to_string(v) + ");\n";
                out += "      r = r + " + k + ".n + " + k + ".Get();\n    }\n";
                // The program adds k.n and k.Get(), that is v and v + getPlus: with v = 10 and
                // getPlus = 3, 23 in all.
                value += 2 * v + getPlus;
                // The local is destroyed when its block closes, before the next statement of the
                // program.
                ++gone;
                break;
            }
            case 6:
                Add(out, counter + ".Gone", gone);
                break;
            case 7:
                // `n` is changed by the call, as a new owner takes over. `gone` goes in by value,
                // because the call checks the old count and the one destruction is recorded below.
                OutliveTheOwner(out, counter, owner, same, o, n, v, gone);
                ++gone;
                Add(out, counter + ".Gone", gone);
                break;
            default:
                // No other reference is left here, so the assignment destroys the owner and its
                // embedded object, and the count read right after must include it.
                out += "    " + o + " = " + W(WNull) + ";\n";
                ++gone;
                alive = false;
                Add(out, counter + ".Gone", gone);
            }
        }
        // An owner already released was counted when it went; counting it again here would be one
        // too many.
        if (alive) {
            out += "    " + o + " = " + W(WNull) + ";\n";
            ++gone;
        }
        // Read after the owner has been released on either path, so the last count covers all the
        // counter objects the feature made.
        Add(out, counter + ".Gone", gone);
    }

    // A reference to the embedded object, in a local or a static field, outlives the owner's last
    // named reference: nothing is destroyed until it goes, and a new owner built meanwhile (written
    // to) does not take the old one's place. The old owner is destroyed when the reference goes.
    void OutliveTheOwner(std::string &out, const std::string &counter, const std::string &owner,
                         const std::string &same, const std::string &o, int &n, int v, int gone) {
        const std::string x = Local("x");
        // With the static field the reference lives outside the routine's locals, so both kinds of
        // storage get tested. The remaining statements are the same for either.
        if (r.OneIn(2)) {
            members += "  " + W(WStatic) + " " + counter + " " + x + ";\n";
            out += "    " + x + " = " + same + "(" + o + ".c);\n";
        } else {
            out += "    " + counter + " " + x + " = " + same + "(" + o + ".c);\n";
        }
        out += "    " + o + " = " + W(WNull) + ";\n";
        // The owner variable is null by now, yet the count must be the old one, since `x` still
        // refers to the embedded object.
        Add(out, counter + ".Gone", gone);
        // The new owner receives a different number while the old object is still referenced. Were
        // the old storage reused, the read of `x.n` below would see v.
        out += "    " + o + " = " + owner + "();\n    " + o + ".c.n = " + std::to_string(v) + ";\n";
        // Still the old object's number, which is why `n` may not be updated until after this
        // line.
        Add(out, x + ".n", n);
        out += "    " + x + " = " + W(WNull) + ";\n";
        // From here on the owner variable means the new object, whose number was set to v above.
        n = v;
    }

    // ---- Glue between the features: a loop, an if, arithmetic ----
    void Glue(std::string &out) {
        switch (r.Below(4)) {
        case 0: {
            const std::string i = Local("i");
            const int rounds = Small(8), times = 1 + Small(5);
            out += "    " + W(WInt) + " " + i + ";\n    " + W(WFor) + " (" + i + " = 0; " + i + " < " +
                   std::to_string(rounds) + "; " + (r.OneIn(2) ? i + "++" : i + " = " + i + " + 1") + ") { r = r + " +
                   i + " * " + std::to_string(times) + "; }\n";
            // The loop adds times * i for each i below rounds. With rounds = 5 and times = 3 that
            // is 3 * (0 + 1 + 2 + 3 + 4) = 30, the same as 3 * 5 * 4 / 2; with rounds = 0 it is 0.
            value += times * rounds * (rounds - 1) / 2;
            break;
        }
        case 1: {
            // `minus` is at most `limit`, and it is subtracted only from a result above `limit`,
            // so the result stays positive. For example 700 with limit 400 and minus 250 becomes
            // 450.
            const int limit = Small(kBound), minus = Small(limit + 1), plus = Small(50);
            out += "    " + W(WIf) + " (r > " + std::to_string(limit) + ") r = r - " + std::to_string(minus) + "; " +
                   W(WElse) + " r = r + " + std::to_string(plus) + ";\n";
            // Tests `value` before changing it, just as the program tests `r` before the
            // assignment in the chosen branch.
            value += value > limit ? -minus : plus;
            break;
        }
        case 2: {
            // `e` is at most `d`, so the difference in the second bracket is not negative.
            // Separate declarators keep the draws in order; inside one concatenation their order
            // would be up to the compiler.
            const int a = Small(20), b = Small(20), c = Small(10), d = Small(100), e = Small(d + 1);
            // Tests that brackets and precedence are kept: 3, 4, 5, 60 and 10 give (3 + 4) * 5 +
            // (60 - 10) = 85.
            Add(out,
                "(" + std::to_string(a) + " + " + std::to_string(b) + ") * " + std::to_string(c) + " + (" +
                    std::to_string(d) + " - " + std::to_string(e) + ")",
                (a + b) * c + (d - e));
            break;
        }
        default: {
            const int limit = Small(kBound), a = Small(50), b = Small(50);
            // The outer brackets are needed because Add puts `r + ` in front; without them the sum
            // would become part of the condition.
            Add(out, "(r < " + std::to_string(limit) + " ? " + std::to_string(a) + " : " + std::to_string(b) + ")",
                value < limit ? a : b);
        }
        }
        // Brings the result below the bound again, so the next feature starts from a small number.
        Bound(out);
    }

    // The source of all draws, not to be confused with the `r` in the generated text, which is the
    // running result.
    KTestRandom r;
    bool english[WWordCount] = {};  // each word in English or in Russian
    bool russianNames = false;      // the declared names and the start procedure in Russian
    // `declarations` comes before the program class in the source, and `members` inside it, ahead
    // of the start procedure.
    std::string declarations, members;
    int value = 0;  // the running result the program computes so far
    // Both are raised before use, so numbering starts at 1.
    int features = 0, locals = 0;
};

}  // namespace well_typed
}  // namespace

// A new writer for each call, so the result depends on the seed alone and not on earlier calls.
KWellTypedProgram GenerateWellTypedProgram(uint32_t seed) { return well_typed::KWellTypedWriter(seed).Program(); }
