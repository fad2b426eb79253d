/*
 * Writes random programs in a small class-based language with Russian and English keywords, and
 * damages such programs. GenerateProgram picks one of two writers: KProgramWriter follows the
 * grammar with little regard for meaning, while KRunnableWriter keeps track of locals and
 * functions so that its programs mostly compile. Both append to a token list and take their
 * choices from the caller's KTestRandom, so the order of the draws decides the text. DamageSource
 * changes a token list in place, and JoinTokens turns one into text. Blanks and line breaks are
 * tokens of their own.
 */
#include "support/SourceGenerator.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <utility>

namespace {

// The words the generator writes, each with its Russian and its English form.
enum KWord {
    // The order matters. A value is the row of its word in Words, and random choices take runs of
    // neighbours: WPrivate to WPublic, WStatic to WOverride, WValue to WNull, WSealed to WHide and
    // WInt to WString. A word added inside a run joins that choice. WWordCount must stay last, as
    // it sizes the table.
    WNamespace, WClass, WPartial, WStruct, WReturn, WFor, WBreak, WContinue, WIf, WElse, WTry, WException,
    WFinally, WThrow, WPrivate, WProtected, WPublic, WStatic, WVirtual, WOverride, WOperator, WExplicit, WEnum,
    WEvent, WLibrary, WMethod, WRead, WWrite, WRef, WOut, WValue, WGlobal, WThis, WTrue, WFalse, WYes, WNo, WNull,
    WSealed, WFunction, WDeferred, WHide, WInt, WBool, WByte, WDouble, WString, WMetatype, WWordCount
};

// Column 0 is Russian and column 1 English, the same numbers as the writer's mode. The rows must
// follow KWord exactly; a row left out would shift the words after it and leave null pointers at
// the end. WReturn and WOut share one Russian form, so a row cannot be found from its Russian word
// alone.
const char *const Words[WWordCount][2] = {
    {"пространство", "namespace"}, {"класс", "class"},         {"составной", "partial"},
    {"структура", "struct"},       {"возврат", "return"},      {"цикл", "for"},
    {"прервать", "break"},         {"продолжить", "continue"}, {"если", "if"},
    {"иначе", "else"},             {"блок", "try"},            {"исключение", "exception"},
    {"финализация", "finally"},    {"сгенерировать", "throw"}, {"закрытые", "private"},
    {"защищенные", "protected"},   {"открытые", "public"},     {"статические", "static"},
    {"виртуальные", "virtual"},    {"замещающие", "override"}, {"оператор", "operator"},
    {"явные", "explicit"},         {"перечисление", "enum"},   {"событие", "event"},
    {"библиотека", "library"},     {"метод", "method"},        {"чтение", "read"},
    {"запись", "write"},           {"ссылка", "ref"},          {"возврат", "out"},
    {"значение", "value"},         {"глобальные", "global"},   {"контекст", "this"},
    {"истина", "true"},            {"ложь", "false"},          {"да", "yes"},
    {"нет", "no"},                 {"пусто", "null"},          {"завершенные", "sealed"},
    {"функция", "function"},       {"отложенная", "deferred"}, {"скрывающие", "hide"},
    {"целочисленное", "int"},      {"логическое", "bool"},     {"байт", "byte"},
    {"вещественное", "double"},    {"строка", "string"},       {"metatype", "metatype"},
};

// Declarations and uses draw from this one small pool, so a random reference has a fair chance of
// meeting a declaration, and two declarations collide now and then.
const char *const Names[] = {"A", "B", "Shape", "Точка", "List", "Item", "x", "y", "n", "value_1", "_", "Еж",
                             "Exception", "Startup", "СтартПрограммы", "G", "T", "U", "Main", "я2"};
// "=" must stay last: operator declarations draw from all entries but the last, while expressions
// use the whole list.
const char *const BinaryOperators[] = {"+", "-", "*", "/", "==", "!=", "<", ">", "<=", ">=", "&&", "||", "&", "|", "="};
const char *const UnaryOperators[] = {"-", "!", "++", "--", "&", "*"};
const char *const EnumValues[] = {"0", "1", "42", "2147483647"};
// Besides small values these sit at the 32-bit limits: 2147483647 is the largest signed number,
// 2147483648 is one past it, and 4294967296 is one past the largest unsigned number.
const char *const Numbers[] = {"0", "1", "42", "7.", "3.25", "2147483647", "2147483648", "4294967296",
                               "0.000000000001", "99999999999999999999999999.5"};
const char *const Strings[] = {"\"\"", "\"abc\"", "\"строка\"", "\"a\\\"b\"", "'a'", "'\\n'", "'\\''", "'я'"};

// Bounds expressions and blocks alike: at this depth Expression writes a primary and Block an
// empty pair of braces. Types have a lower limit of their own in Type.
constexpr int MaxDepth = 4;

// A parser turned round: each method appends one construct of the grammar through Put and calls
// the methods for its parts. The members className, function, loops and handlers carry the context
// that a nested call needs but does not get as an argument. An object writes one program, since
// Program moves the tokens out.
class KProgramWriter {
public:
    // The language is drawn once, before anything else, and holds for the whole program; in mode 2
    // each keyword draws again between the two columns.
    explicit KProgramWriter(KTestRandom &random) : r(random), mode(random.Below(3)) {}

    // One to four random declarations, then the start class. The start class comes last and is
    // written even when everything before it is nonsense.
    KSourceTokens Program() {
        for (uint32_t n = 1 + r.Below(4); n > 0; --n) TopDeclaration();
        StartClass();
        return std::move(tokens);
    }

private:
    // ---- Tokens ----
    void Put(const std::string &token) {
        // Words need a blank between them; punctuation mostly gets one too, as people write.
        if (!tokens.empty() && tokens.back() != " " && tokens.back() != "\n" &&
            ((IsWordUnit(tokens.back().back()) && IsWordUnit(token.front())) || !r.OneIn(3)))
            tokens.push_back(r.OneIn(8) ? "\n" : " ");
        // The test above reads token.front(), so a token must hold at least one character. After
        // "class" the name "A" is certain to get a blank or a line break, since both ends are word
        // units; a "(" there goes without one about one time in three.
        tokens.push_back(token);
    }
    // Each byte of a Russian letter in UTF-8 has its top bit set, so it counts as part of a word
    // without being decoded. That test comes first, so isalnum sees plain ASCII only.
    static bool IsWordUnit(char c) { return (c & 0x80) != 0 || std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
    // The word in the source's language: all Russian, all English, or a mix from word to word.
    void Put(KWord word) { Put(std::string(Words[word][mode == 2 ? r.Below(2) : mode])); }
    void Name() { Put(Names[r.Below(std::size(Names))]); }
    void NewLine() { tokens.push_back("\n"); }

    // ---- Types ----
    // A class declared before at namespace level, with as many arguments as it has parameters.
    void DeclaredType(int depth) {
        // The list must not be empty, which Type checks before it calls. The references stay valid
        // through the nested calls, because only ClassDeclaration adds to the list and no type
        // leads there.
        const auto &[name, parameters] = declared[r.Below(declared.size())];
        Put(name);
        if (parameters == 0) return;
        Put("<");
        for (int n = parameters; n > 0; --n) {
            // Ends the recursion: Type and DeclaredType call each other with a growing depth, and
            // from depth 2 on the arguments are plain whole-number types. A class with two
            // parameters still gets both of them.
            if (depth > 1) {
                Put(WInt);
            } else {
                Type(depth + 1);
            }
            if (n > 1) Put(",");
        }
        Put(">");
    }
    void Type(int depth = 0) {
        // From depth 2 on only the first three draws remain: a basic type, a class declared before
        // or a bare name. The cases that nest a further Type, with arguments or a pointer, are out
        // of reach there, so a type stays short.
        switch (r.Below(depth > 1 ? 3 : 6)) {
        case 0:
            Put(static_cast<KWord>(WInt + r.Below(5)));
            break;
        case 1:
        case 2:
            if (!declared.empty() && !r.OneIn(4)) {
                DeclaredType(depth);
            } else {
                Name();
            }
            break;
        case 3:
            Name();
            Put("<");
            for (uint32_t n = 1 + r.Below(2); n > 0; --n) {
                Type(depth + 1);
                if (n > 1) Put(",");
            }
            Put(">");
            break;
        case 4:
            Name();
            Put(".");
            Name();
            break;
        default:
            Type(depth + 1);
            Put("*");
        }
    }

    // ---- Expressions ----
    void Expression(int depth = 0) {
        // The nested calls pass depth + 1, so an expression begun at 0 has at most four levels of
        // operators above its primaries. Statements and initial values begin again at 0, whatever
        // the depth of the block around them.
        if (depth >= MaxDepth) return Primary();
        switch (r.Below(10)) {
        case 0:
        case 1:
            Expression(depth + 1);
            Put(BinaryOperators[r.Below(std::size(BinaryOperators))]);
            Expression(depth + 1);
            break;
        case 2:
            Put(UnaryOperators[r.Below(std::size(UnaryOperators))]);
            Expression(depth + 1);
            break;
        case 3:
            Put("(");
            Expression(depth + 1);
            if (r.OneIn(3)) {
                Put("?");
                Expression(depth + 1);
                Put(":");
                Expression(depth + 1);
            }
            Put(")");
            break;
        case 4:
            Put("(");
            Type();
            Put(")");
            Expression(depth + 1);
            break;
        case 5:
            Expression(depth + 1);
            Put("is");
            Type();
            break;
        case 6:
            Call(depth);
            break;
        case 7:
            Expression(depth + 1);
            Put("[");
            // With least = 1 an index gets one to three arguments. One time in fifteen it is 0,
            // which gives zero to two and so allows empty brackets.
            Arguments(depth, r.OneIn(15) ? 0 : 1);
            Put("]");
            break;
        case 8:
            Put(WMetatype);
            Put("(");
            Type();
            Put(")");
            break;
        default:
            Primary();
            if (r.OneIn(3)) Put(r.OneIn(2) ? "++" : "--");
        }
    }
    void Primary() {
        switch (r.Below(6)) {
        case 0:
            Put(Numbers[r.Below(std::size(Numbers))]);
            break;
        case 1:
            Put(Strings[r.Below(std::size(Strings))]);
            break;
        case 2:
            // The + 1 takes in WNull itself, so the draw covers the eight words from WValue to
            // WNull.
            Put(static_cast<KWord>(WValue + r.Below(WNull - WValue + 1)));
            break;
        case 3:
            Name();
            Put(".");
            Name();
            break;
        default:
            Name();
        }
    }
    void Call(int depth) {
        if (r.OneIn(3)) {
            Put(r.OneIn(2) ? WThis : WGlobal);
            Put(".");
        }
        Name();
        Put("(");
        Arguments(depth);
        Put(")");
    }
    void Arguments(int depth, uint32_t least = 0) {
        for (uint32_t n = least + r.Below(3); n > 0; --n) {
            if (r.OneIn(5)) Put(r.OneIn(2) ? WRef : WOut);
            Expression(depth + 1);
            // Loops over lists count down, so n > 1 means that another item follows: with three
            // arguments a comma comes after the first and the second and none after the last.
            if (n > 1) Put(",");
        }
    }

    // ---- Statements ----
    void Block(int depth) {
        Put("{");
        // At the limit the braces are still written, so the text stays balanced and only the
        // statements are left out. Since the loop, try and else parts nest through this method,
        // this is what bounds them.
        if (depth < MaxDepth)
            for (uint32_t n = r.Below(4); n > 0; --n) Statement(depth + 1);
        Put("}");
    }
    void Statement(int depth) {
        switch (r.Below(12)) {
        case 0:
            Block(depth);
            break;
        case 1:
            Put(WIf);
            Put("(");
            Expression();
            Put(")");
            // The depth is held at MaxDepth instead of growing past it. This path has no cut-off
            // as Block has: an if may directly hold another if at the limit too, and the chain
            // ends by chance, as one case in twelve is an if.
            Statement(depth + 1 >= MaxDepth ? MaxDepth : depth + 1);
            for (uint32_t n = r.Below(3); n > 0; --n) {
                Put(WElse);
                // The parts before the last are "else if" and the last is a plain else: n = 2
                // writes an else with a condition and then one without, while n = 1 writes only
                // the plain one.
                if (n > 1) {
                    Put(WIf);
                    Put("(");
                    Expression();
                    Put(")");
                }
                Block(depth);
            }
            break;
        case 2:
            Put(WFor);
            Put("(");
            if (r.OneIn(2)) Expression();
            Put(";");
            if (r.OneIn(2)) Expression();
            Put(";");
            if (r.OneIn(2)) Expression();
            Put(")");
            // Raised only while the body is written. The matching decrement keeps nested loops
            // right: after an inner loop the count is back at that of the outer one, and break is
            // still welcome.
            ++loops;
            Block(depth);
            --loops;
            break;
        case 3:  // mostly inside a loop
            // Outside a loop nine draws in ten are thrown away, and another statement of any kind
            // is drawn at the same depth. The tenth goes through as a misplaced break or continue.
            if (loops == 0 && !r.OneIn(10)) return Statement(depth);
            Put(r.OneIn(2) ? WBreak : WContinue);
            Put(";");
            break;
        case 4:  // a value in a function, none in a procedure, mostly
            Put(WReturn);
            // Both sides are truth values, so != is an exclusive or. In a function the value is
            // written unless the one-in-fifteen draw hits; in a procedure it is written only when
            // that draw hits.
            if (function != r.OneIn(15)) {
                Put("(");
                Expression();
                Put(")");
            }
            Put(";");
            break;
        case 5:
            Put(WTry);
            Block(depth);
            for (uint32_t n = r.Below(3); n > 0; --n) {
                Put(WException);
                if (r.OneIn(2)) {
                    Put("(");
                    Type();
                    Name();
                    Put(")");
                }
                // Counts exception parts only. The tried block before them and the final block
                // after them leave the count alone, so a bare throw is rare there unless an outer
                // exception part surrounds the whole statement.
                ++handlers;
                Block(depth);
                --handlers;
            }
            if (r.OneIn(2)) {
                Put(WFinally);
                Block(depth);
            }
            break;
        case 6:  // a rethrow mostly inside an exception part
            Put(WThrow);
            // A throw without a value is a rethrow. Outside an exception part a value is written
            // nine times in ten, inside one only half of the time.
            if (handlers == 0 ? !r.OneIn(10) : r.OneIn(2)) {
                Put("(");
                Expression();
                Put(")");
            }
            Put(";");
            break;
        case 7:
        case 8:
            Type();
            Name();
            if (r.OneIn(2)) {
                Put("=");
                Expression();
            }
            Put(";");
            break;
        default:
            Expression();
            Put(";");
        }
    }

    // ---- Declarations ----
    // A parameter list of `count` parameters (a random count for -1), names mostly distinct.
    void Parameters(const char *open, const char *close, bool modifiers = true, int count = -1) {
        Put(open);
        for (uint32_t n = count < 0 ? r.Below(4) : uint32_t(count); n > 0; --n) {
            if (modifiers && r.OneIn(4)) Put(r.OneIn(2) ? WRef : WOut);
            Type();
            if (r.OneIn(10)) {
                Name();
            } else {
                // The number counts down with the loop, so three parameters are called p3, p2 and
                // p1 and cannot clash with each other. Only a name from the pool, one time in ten,
                // may repeat.
                Put("p" + std::to_string(n));
            }
            if (n > 1) Put(",");
        }
        Put(close);
    }
    // An access word and, where the member takes one, static (or virtual and override for routines).
    void Modifiers(uint32_t kinds) {
        if (r.OneIn(2)) Put(static_cast<KWord>(WPrivate + r.Below(3)));
        // `kinds` is how many words may be drawn from WStatic on: 1 allows static alone, 3 adds
        // virtual and override, and 0 writes none of them.
        if (kinds > 0 && r.OneIn(3)) Put(static_cast<KWord>(WStatic + r.Below(kinds)));
        if (r.OneIn(60)) Put(static_cast<KWord>(WSealed + r.Below(4)));  // reserved, accepted nowhere
    }
    void Accessors() {
        Put("{");
        // A value from 1 to 3 read as two bits: 1 gives a reader, 2 a writer and 3 both, so the
        // braces are never empty.
        const uint32_t which = 1 + r.Below(3);
        if (which & 1) {
            Put(WRead);
            Body(true);
        }
        if (which & 2) {
            Put(WWrite);
            Body(false);
        }
        Put("}");
    }
    // A routine's body; `isFunction` when the routine has a result, which return statements give.
    void Body(bool isFunction) {
        // Set afresh for each body and not put back afterwards. That is enough because statements
        // declare no members, so one body cannot lie inside another. Accessors relies on it too,
        // with a reader that has a result followed by a writer that has none.
        function = isFunction;
        Block(0);
    }
    // Mostly a name no other member has.
    void MemberName() {
        if (r.OneIn(8)) {
            Name();
        } else {
            // The counter runs through the whole program and not per class, so two numbered names
            // differ in their number even across classes and whichever prefix is drawn.
            Put(std::string(r.OneIn(2) ? "m" : "член") + std::to_string(++members));
        }
    }
    void Member(int depth, bool inStruct) {
        // Draws 11 and 12 are nested classes and fall away at depth 2. A class at namespace level
        // has depth 0, so classes nest at most three deep.
        switch (r.Below(depth < 2 ? 13 : 11)) {
        case 0:
        case 1:  // fields
            Modifiers(1);
            Type();
            for (uint32_t n = 1 + r.Below(2); n > 0; --n) {
                MemberName();
                // A field of a structure gets no "=" value. Arguments in parentheses are possible
                // in both kinds, but never together with an "=" value.
                if (!inStruct && r.OneIn(3)) {
                    Put("=");
                    Expression();
                } else if (r.OneIn(4)) {
                    Put("(");
                    Arguments(0);
                    Put(")");
                }
                if (n > 1) Put(",");
            }
            Put(";");
            break;
        case 2:
        case 3:  // routines
            Modifiers(3);
            if (r.OneIn(3)) {
                Type();
                MemberName();
                Parameters("(", ")");
                Body(true);
            } else {
                MemberName();
                Parameters("(", ")");
                Body(false);
            }
            break;
        case 4:  // constructor or destructor
            // A destructor takes no modifiers. The argument 0 leaves a constructor with an access
            // word at most, apart from the rare reserved word.
            if (r.OneIn(2)) {
                Put("~");
            } else {
                Modifiers(0);
            }
            Put(className);
            Parameters("(", ")");
            if (r.OneIn(4)) {
                Put(":");
                Call(0);
            }
            Body(false);
            break;
        case 5:  // property
            Modifiers(1);
            Type();
            MemberName();
            Accessors();
            break;
        case 6:  // indexer
            Modifiers(1);
            Type();
            Put(WOperator);
            Parameters("[", "]", false, 1 + int(r.Below(2)));
            Accessors();
            break;
        case 7:  // operator or cast
            Put(WPublic);
            Put(WStatic);
            Type();
            if (r.OneIn(2)) {  // a binary operator
                Put(WOperator);
                Put(BinaryOperators[r.Below(std::size(BinaryOperators) - 1)]);
                // Two operands here and one for the cast below, with the wrong number one time in
                // fifteen. Neither takes ref or out, hence the false.
                Parameters("(", ")", false, r.OneIn(15) ? 1 : 2);
            } else {  // a cast
                if (r.OneIn(2)) Put(WExplicit);
                Put(WOperator);
                Parameters("(", ")", false, r.OneIn(15) ? 2 : 1);
            }
            Body(true);
            break;
        case 8:  // native method
            Modifiers(1);
            Type();
            MemberName();
            Parameters("(", ")");
            Put(WLibrary);
            Put("\"lib\"");
            Put(WMethod);
            Put("\"m\"");
            Put(";");
            break;
        case 9:
            Modifiers(0);
            Enum();
            break;
        case 10:
            Modifiers(0);
            Event();
            break;
        default:
            Modifiers(0);
            ClassDeclaration(depth + 1);
        }
        if (r.OneIn(4)) NewLine();
    }
    void Enum() {
        Put(WEnum);
        MemberName();
        Put("{");
        const uint32_t items = r.Below(4);
        for (uint32_t n = items; n > 0; --n) {
            if (r.OneIn(8)) {
                Name();
            } else {
                Put("E" + std::to_string(n));
            }
            // n counts down, so n == items is the first item. Three items may come out as E3 = 42,
            // E2, E1.
            if (n == items ? r.OneIn(3) : r.OneIn(12)) {  // mostly the first value only: values must differ
                Put("=");
                // One value in eight comes from Numbers, which also holds reals and values beyond
                // the signed 32-bit range; EnumValues stays within it.
                Put(r.OneIn(8) ? Numbers[r.Below(std::size(Numbers))] : EnumValues[r.Below(std::size(EnumValues))]);
            }
            if (n > 1) Put(",");
        }
        Put("}");
    }
    void Event() {
        Put(WEvent);
        if (r.OneIn(2)) Type();
        MemberName();
        Parameters("(", ")");
        Put(";");
    }
    void ClassDeclaration(int depth) {
        const bool partial = r.OneIn(5);
        if (partial) Put(WPartial);
        const bool isStruct = r.OneIn(4);
        Put(isStruct ? WStruct : WClass);
        // Mostly a name of its own; now and then one used before (partial parts, collisions).
        const std::string outerName = className;
        // Set before the body is written, because constructors and destructors repeat it, and put
        // back from outerName at the end, so that members after a nested class use the outer name
        // again. The counter gives names such as Shape3, which differ from class to class where
        // the bare pool name may not.
        className = r.OneIn(6) ? std::string(Names[r.Below(std::size(Names))])
                               : Names[r.Below(std::size(Names))] + std::to_string(++classes);
        Put(className);
        int parameters = 0;
        // A partial class gets no type parameters here, so it is recorded below with a count of 0.
        if (!partial && r.OneIn(4)) {
            Put("<");
            // `parameters` counts up while n counts down, so it ends as the number written, which
            // DeclaredType needs to give as many arguments.
            for (uint32_t n = 1 + r.Below(2); n > 0; --n, ++parameters) {
                Put(r.OneIn(8) ? std::string(Names[r.Below(std::size(Names))]) : "T" + std::to_string(n));
                if (n > 1) Put(",");
            }
            Put(">");
        }
        // Recorded before the bases and the body are written, so both may refer to the class
        // itself. Nested classes arrive with a depth of 1 or more and stay out of the list.
        if (depth == 0 && outerName.empty()) declared.emplace_back(className, parameters);
        if (r.OneIn(2)) {
            Put(":");
            for (uint32_t n = 1 + r.Below(2); n > 0; --n) {
                Type();
                if (n > 1) Put(",");
            }
        }
        Put("{");
        NewLine();
        for (uint32_t n = r.Below(6); n > 0; --n) Member(depth, isStruct);
        Put("}");
        NewLine();
        className = outerName;
    }
    // A class with the program's start procedure, without which no compile gets past pass 1.
    void StartClass() {
        // The tokens are fixed and only the spacing and, in mode 2, the language of the keywords
        // are left to chance. The number comes from the counter the other classes use.
        Put(WClass);
        Put("Program" + std::to_string(++classes));
        Put("{");
        NewLine();
        Put(WPublic);
        Put(WStatic);
        Put(WInt);
        // The mixed mode takes the English name, so the Russian one appears only in all-Russian
        // programs.
        Put(mode == 0 ? "СтартПрограммы" : "Startup");
        Put("(");
        Put(WString);
        Put("args");
        Put(")");
        Put("{");
        Put(WReturn);
        Put("(");
        Put("0");
        Put(")");
        Put(";");
        Put("}");
        Put("}");
        NewLine();
    }
    void TopDeclaration(int depth = 0) {
        // Namespaces are draw 5, so they fall away at depth 2 and nest at most two deep. Draws 2
        // to 4 are classes; inside a namespace they start at depth 0 again, so they too are
        // recorded for later use.
        switch (r.Below(depth < 2 ? 6 : 5)) {
        case 0:
            Enum();
            break;
        case 1:
            Event();
            break;
        case 5:
            Put(WNamespace);
            Name();
            Put("{");
            for (uint32_t n = r.Below(3); n > 0; --n) TopDeclaration(depth + 1);
            Put("}");
            break;
        default:
            ClassDeclaration(0);
        }
    }

    // The caller's generator, held by reference: each draw here moves on the state from which the
    // caller draws next.
    KTestRandom &r;
    uint32_t mode;  // 0 Russian, 1 English, 2 mixed
    std::string className;  // of the class whose body is being written
    // Raised before use, so the numbers start at 1. Neither is reset between classes.
    int classes = 0, members = 0;
    std::vector<std::pair<std::string, int>> declared;  // classes at namespace level, parameter counts
    bool function = false;   // the body being written is a function's
    int loops = 0, handlers = 0;  // loops and exception parts around the statement being written
    KSourceTokens tokens;
};

// A program that compiles and runs, mostly: a start procedure over locals it declares before use
// (whole numbers, reals, truth values, strings, objects of a class of its own), with loops of few
// rounds, branches, calls of its own functions, exceptions thrown and caught, and a result made of
// its locals. Divisions by zero, deep recursion and endless loops are left to chance: they end the
// run with a message or at the time limit.
class KRunnableWriter {
public:
    // One program in three is Russian. There is no mixed mode here: all keywords of a program come
    // from the same column.
    explicit KRunnableWriter(KTestRandom &random) : r(random), english(!random.OneIn(3)) {}

    // The statements rely on what is declared here: Failure for throws, Box with its fields and
    // Get(), and Program.total, which is there even when no local is. Body closes the start
    // procedure itself, so the last line here closes the class.
    KSourceTokens Program() {
        Line(std::string(W(WClass)) + " Failure : Exception { }");
        Line(std::string(W(WClass)) + " Box { " + W(WPublic) + " " + W(WInt) + " v; " + W(WPublic) + " " + W(WString) +
             " s; " + W(WPublic) + " Box next; " + W(WPublic) + " " + W(WVirtual) + " " + W(WInt) +
             " Get() { " + W(WReturn) + " (v + 1); } }");
        // The two Get methods give different results, so the value shows which one ran: with v = 4
        // a Box gives 5 and a BigBox 8.
        Line(std::string(W(WClass)) + " BigBox : Box { " + W(WPublic) + " " + W(WOverride) + " " + W(WInt) +
             " Get() { " + W(WReturn) + " (v * 2); } }");
        Line(std::string(W(WClass)) + " Program {");
        Line(std::string(W(WPublic)) + " " + W(WStatic) + " " + W(WInt) + " total;");
        for (uint32_t n = r.Below(3); n > 0; --n) Function();
        Line(std::string(W(WPublic)) + " " + W(WStatic) + " " + W(WInt) + (english ? " Startup(" : " СтартПрограммы(") +
             W(WString) + " args) {");
        Body();
        Line("}");
        return std::move(tokens);
    }

private:
    // Returns a plain pointer, so a text that begins with it must wrap it in std::string first; a
    // pointer and a literal cannot be joined with +.
    const char *W(KWord word) const { return Words[word][english ? 1 : 0]; }
    // A line as tokens: its words and the blanks between them, so that damages cut at words.
    void Line(const std::string &text) {
        // "int v1 = 3;" becomes "int", "v1", "=" and "3;" with a blank token between neighbours
        // and a line break at the end. Punctuation stays with its word. The test blank > start
        // keeps empty tokens out when blanks follow each other.
        size_t start = 0;
        for (size_t blank = text.find(' '); blank != std::string::npos; blank = text.find(' ', start)) {
            if (blank > start) tokens.push_back(text.substr(start, blank - start));
            tokens.push_back(" ");
            start = blank + 1;
        }
        if (start < text.size()) tokens.push_back(text.substr(start));
        tokens.push_back("\n");
    }

    // A static function of two whole numbers; the later ones may call the earlier ones (and
    // themselves: a recursion that may not end exhausts the stack).
    void Function() {
        const std::string name = "f" + std::to_string(functions.size());
        if (r.OneIn(8)) functions.push_back(name);  // now and then a recursion that may not end
        Line(std::string(W(WPublic)) + " " + W(WStatic) + " " + W(WInt) + " " + name + "(" + W(WInt) + " a, " + W(WInt) +
             " b) {");
        // Replaces whatever the function before left behind; the two parameters are the only names
        // its body can use at the start.
        locals = {{"a", 0}, {"b", 0}};
        Statements(1, 1 + r.Below(3));
        Line(std::string(W(WReturn)) + " (" + IntExpression(0) + ");");
        Line("}");
        // The name is already there if it was added before the body. A second entry would make
        // calls to it twice as likely and, since names come from the size of the list, would call
        // the function after f0 f2 instead of f1.
        if (functions.empty() || functions.back() != name) functions.push_back(name);
    }
    void Body() {
        // The parameters a and b of the last function are still in the list and mean nothing in
        // the start procedure.
        locals.clear();
        Statements(0, 2 + r.Below(6));
        Line(std::string(W(WReturn)) + " (" + IntExpression(0) + ");");
        Line("}");
    }

    // A parenthesised name before an operand reads as a cast, so a name is never written alone in
    // parentheses: a negation is written as a difference.
    // Locals by kind: 0 whole number, 1 real, 2 truth value, 3 string, 4 Box.
    std::string Local(int kind) {
        std::vector<std::string> names;
        for (const auto &[name, k] : locals)
            if (k == kind) names.push_back(name);
        // An empty text means that there is no local of this kind; each caller tests for it and
        // writes a literal or another form instead. The list `names` here hides the counter of
        // that name.
        return names.empty() ? "" : names[r.Below(names.size())];
    }
    std::string IntExpression(int depth) {
        // Drawn before the choice, so it uses up a draw even when the result is not needed. Moving
        // it into its case would change the program that a given random state produces.
        const std::string local = Local(0);
        // Beyond depth 2 only a number or a local is left, which ends the recursion through the
        // operands.
        switch (r.Below(depth > 2 ? 2 : 7)) {
        case 0:
            return std::to_string(r.Below(r.OneIn(4) ? 100000 : 10));
        case 1:
            return local.empty() ? "3" : local;
        case 2: {
            static const char *const ops[] = {" + ", " - ", " * "};  // a quotient is a real
            return "(" + IntExpression(depth + 1) + ops[r.Below(3)] + IntExpression(depth + 1) + ")";
        }
        case 3:
            if (!functions.empty())
                return functions[r.Below(functions.size())] + "(" + IntExpression(depth + 1) + ", " +
                       IntExpression(depth + 1) + ")";
            return "Program.total";
        case 4: {
            const std::string box = Local(4);
            if (!box.empty()) return r.OneIn(2) ? box + ".v" : box + ".Get()";
            return "(0 - " + IntExpression(depth + 1) + ")";
        }
        case 5:
            switch (r.Below(3)) {
            case 0:  // a whole quotient through a cast; a division by zero is left to chance
                return std::string("(") + W(WInt) + ")(" + IntExpression(depth + 1) + " / " + IntExpression(depth + 1) + ")";
            case 1:
                // Depth alone does not bound this path: BoolExpression(2) may compare two results
                // of IntExpression(1), which start over at depth 1. It ends by chance, since one
                // draw in seven and then one in three lead here.
                return "(" + BoolExpression(2) + " ? " + IntExpression(depth + 1) + " : " + IntExpression(depth + 1) + ")";
            default:
                return "Program.total";
            }
        default:
            return "(0 - " + IntExpression(depth + 1) + ")";
        }
    }
    std::string DoubleExpression(int depth) {
        const std::string local = Local(1);
        // Ends the expression from depth 2 on, and one time in three before that. Without a real
        // local the literal 2.5 stands in.
        if (depth > 1 || r.OneIn(3)) return local.empty() ? "2.5" : local;
        static const char *const ops[] = {" + ", " - ", " * ", " / "};
        return "(" + DoubleExpression(depth + 1) + ops[r.Below(4)] + (r.OneIn(2) ? IntExpression(2) : DoubleExpression(depth + 1)) + ")";
    }
    std::string BoolExpression(int depth) {
        static const char *const compares[] = {" < ", " > ", " <= ", " >= ", " == ", " != "};
        switch (r.Below(depth > 1 ? 2 : 5)) {
        case 0:
            return IntExpression(1) + compares[r.Below(6)] + IntExpression(1);
        case 1: {
            const std::string local = Local(2);
            return local.empty() ? W(r.OneIn(2) ? WTrue : WFalse) : local;
        }
        case 2:
            return "(" + BoolExpression(depth + 1) + (r.OneIn(2) ? " && " : " || ") + BoolExpression(depth + 1) + ")";
        case 3: {
            const std::string local = Local(3);
            return local.empty() ? "!(" + IntExpression(1) + " < " + IntExpression(1) + ")" : local + (r.OneIn(2) ? " == " : " != ") + StringExpression(1);
        }
        default:
            // Below(4) takes only the four order comparisons at the front of the list, so reals
            // are not tested for equality here.
            return DoubleExpression(1) + compares[r.Below(4)] + DoubleExpression(1);
        }
    }
    std::string StringExpression(int depth) {
        static const char *const texts[] = {"\"\"", "\"ab\"", "\"строка\""};
        const std::string local = Local(3);
        // The second condition is the whole "empty or one in three": a literal is written when
        // there is no string local, and now and then although there is one. Sums split at depths 0
        // and 1 only, so a string has at most four parts.
        if (depth > 1 || r.OneIn(2)) return local.empty() || r.OneIn(3) ? texts[r.Below(3)] : local;
        return StringExpression(depth + 1) + " + " + StringExpression(depth + 1);
    }

    void Declare(int kind) {
        // Indexed by kind, 0 to 3. Kind 4, a Box, is handled apart below and must not reach this
        // table.
        static const KWord types[] = {WInt, WDouble, WBool, WString};
        const std::string name = "v" + std::to_string(++names);
        if (kind == 4) {
            Line("Box " + name + " = " + (r.OneIn(3) ? "BigBox()" : "Box()") + ";");
        } else {
            Line(std::string(W(types[kind])) + " " + name + " = " + Value(kind) + ";");
        }
        // Added only after the initial value has been written, so a local cannot appear in its own
        // initial value.
        locals.emplace_back(name, kind);
    }
    // For kinds 0 to 3 only. Kind 4 would fall into the default and give a string, but Declare
    // writes a Box without coming here and Statement draws below 4.
    std::string Value(int kind) {
        switch (kind) {
        case 0: return IntExpression(0);
        case 1: return DoubleExpression(0);
        case 2: return BoolExpression(0);
        default: return StringExpression(0);
        }
    }
    // `count` statements; the locals declared among them end with the block.
    void Statements(int depth, uint32_t count) {
        // The list only grows at its end, so cutting it back to this size drops just what the
        // block declared: with a and b known and v1 and v2 added inside, it goes from four back to
        // two.
        const size_t outer = locals.size();
        for (; count > 0; --count) Statement(depth);
        locals.resize(outer);
    }
    void Block(int depth) {
        Line("{");
        Statements(depth + 1, depth > 2 ? r.Below(2) : 1 + r.Below(3));
        Line("}");
    }
    void Statement(int depth) {
        // At depth 3 a statement is a declaration, an assignment or an addition to the total, none
        // of which opens a block. So blocks nest at most three deep in the start procedure, and
        // two in a function, whose statements begin at depth 1.
        switch (r.Below(depth > 2 ? 3 : 11)) {
        case 0:
            return Declare(static_cast<int>(r.Below(5)));
        case 1: {
            const int kind = static_cast<int>(r.Below(4));
            const std::string local = Local(kind);
            // Only loop counters have names that begin with i; the other locals are a, b and names
            // with v. An assignment in the body could set a counter back in each round, and the
            // loop would not end.
            if (local.empty() || local[0] == 'i') return Declare(kind);  // loop counters stay as they count
            return Line(local + " = " + Value(kind) + ";");
        }
        case 2:
            return Line("Program.total = Program.total + " + IntExpression(1) + ";");
        case 3: {  // a loop of a few rounds over a counter of its own
            const std::string counter = "i" + std::to_string(++names);
            Line(std::string(W(WInt)) + " " + counter + ";");
            // The limit is 0 to 5: with 3 the counter takes 0, 1 and 2, and with 0 the body is not
            // run at all.
            Line(std::string(W(WFor)) + " (" + counter + " = 0; " + counter + " < " + std::to_string(r.Below(6)) + "; " +
                 counter + " = " + counter + " + 1)");
            // Known only after the head is written, so the body can read it. It is declared
            // outside the loop, so it stays usable after it and goes with the surrounding block.
            locals.emplace_back(counter, 0);
            ++loops;
            Block(depth);
            --loops;
            return;
        }
        case 4:
            Line(std::string(W(WIf)) + " (" + BoolExpression(0) + ")");
            Block(depth);
            if (r.OneIn(2)) {
                Line(W(WElse));
                Block(depth);
            }
            return;
        case 5: {
            Line(W(WTry));
            Block(depth);
            const bool typed = r.OneIn(2), any = r.OneIn(2);
            if (typed) {
                Line(std::string(W(WException)) + " (Failure e)");
                Block(depth);
            }
            if (any) {
                Line(W(WException));
                Block(depth);
            }
            // A try needs at least one part after it, so the final block is forced when neither
            // exception part was drawn. Otherwise it comes one time in three.
            if ((!typed && !any) || r.OneIn(3)) {
                Line(W(WFinally));
                Block(depth);
            }
            return;
        }
        case 6:
            if (r.OneIn(2)) return Line(std::string(W(WIf)) + " (" + BoolExpression(1) + ") " + W(WThrow) + " (Failure());");
            return Line(std::string(W(WThrow)) + " (Failure());");
        case 7: {
            const std::string box = Local(4);
            if (box.empty()) return Declare(4);
            // Assigning the box to its own `next` makes an object that refers to itself; otherwise
            // a new Box begins or replaces a chain.
            if (r.OneIn(3)) return Line(box + ".next = " + (r.OneIn(2) ? box : "Box()") + ";");
            if (r.OneIn(2)) return Line(box + ".s = " + StringExpression(0) + ";");
            return Line(box + ".v = " + IntExpression(1) + ";");
        }
        case 9: {  // a pointer to a whole-number local, written and read through
            const std::string local = Local(0);
            if (local.empty() || local[0] == 'i') return Declare(0);
            // The pointer is not added to the locals, so only the lines written here use it. With
            // v2 as the local, "int* p3 = &v2;", "*p3 = 5;" and "v2++;" leave 6 in v2, which shows
            // that the write went through.
            const std::string pointer = "p" + std::to_string(++names);
            Line(std::string(W(WInt)) + "* " + pointer + " = &" + local + ";");
            Line("*" + pointer + " = " + IntExpression(1) + ";");
            return Line(local + (r.OneIn(2) ? "++;" : "--;"));
        }
        case 8:
            // Outside a loop a declaration is written instead. Inside one, the condition leaves
            // the statements after it a chance to run.
            if (loops > 0)
                return Line(std::string(W(WIf)) + " (" + BoolExpression(1) + ") " + W(r.OneIn(2) ? WBreak : WContinue) + ";");
            return Declare(0);
        default:
            return Declare(static_cast<int>(r.Below(4)));
        }
    }

    KTestRandom &r;
    bool english;
    int loops = 0;
    std::vector<std::string> functions;
    // The names that the next line may use, each with its kind as numbered at Local, in the order
    // of their declaration.
    std::vector<std::pair<std::string, int>> locals;
    // One counter for the names with v, i and p, never reset, so no such name is used twice in a
    // program and an inner local cannot hide an outer one.
    int names = 0;
    KSourceTokens tokens;
};

// Pieces a damage inserts: punctuation, keywords, and texts that stress the limits of the reader.
const char *const Pieces[] = {
    "{", "}", "(", ")", "<", ">", "[", "]", ",", ";", ":", ".", "*", "=", "~", "?", "class", "класс", "struct",
    "partial", "namespace", "enum", "event", "operator", "explicit", "read", "write", "ref", "out", "value",
    "static", "virtual", "override", "if", "else", "иначе", "for", "try", "exception", "finally", "throw",
    "return", "возврат", "library", "method", "this", "null", "is", "metatype", "int", "A", "x", "\"", "'",
    "/*", "*/", "//", "\n", " ", "-", "2147483648", "1e999", "99999999999999999999999999999999",
};

std::string Repeat(const std::string &piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

}  // namespace

// Each writer is a temporary that lives for one program; the tokens are moved out of it and
// returned by value.
KSourceTokens GenerateProgram(KTestRandom &random) {
    if (random.OneIn(2)) return KRunnableWriter(random).Program();
    return KProgramWriter(random).Program();
}

// Makes one to four damages, each on the result of the one before. It stops early when nothing is
// left, since a position cannot be drawn from an empty list.
void DamageSource(KTestRandom &random, KSourceTokens &tokens, bool allowInvalidUtf8, int longestRun) {
    for (uint32_t damage = 1 + random.Below(4); damage > 0 && !tokens.empty(); --damage) {
        const size_t at = random.Below(tokens.size());
        // Taken anew in each round, because an insertion or a removal makes older iterators into
        // the list invalid.
        const auto where = tokens.begin() + static_cast<std::ptrdiff_t>(at);
        // The tenth draw, the default case, is within reach only when the caller allows invalid
        // text. Removing a token and inserting a piece have two draws each, so they come twice as
        // often as the others.
        switch (random.Below(allowInvalidUtf8 ? 10 : 9)) {
        case 0:
        case 1:
            tokens.erase(where);
            break;
        case 2:
            // The copy lands just before the original. A vector's insert accepts one of its own
            // elements as the value.
            tokens.insert(where, tokens[at]);
            break;
        case 3:
            // The second position may be the same as the first, and then this round changes
            // nothing.
            std::swap(tokens[at], tokens[random.Below(tokens.size())]);
            break;
        case 4:
        case 5:
            tokens.insert(where, Pieces[random.Below(std::size(Pieces))]);
            break;
        case 6:
            // Cuts the program off before this token. With `at` = 0 the list becomes empty and the
            // loop ends.
            tokens.resize(at);
            break;
        case 7: {  // a long run of one thing: a long name, a long number, many tokens
            // One to 300 pieces, or one time in four up to longestRun, which must therefore be at
            // least 1.
            const int length = 1 + static_cast<int>(random.Below(random.OneIn(4) ? longestRun : 300));
            static const char *const runs[] = {"a",      "9",      "{",     "(",    "<",      "-",     "*",
                                               "[",      "A.",     "A<",    "if(a)", "x,",   "x+",     "x;",
                                               "//c\n", "/*c*/", "'a'+", "\"s\"", "else ", "p,",   "int,"};
            // The whole run goes in as a single token, so a later damage removes, doubles or moves
            // it as one.
            tokens.insert(where, Repeat(runs[random.Below(std::size(runs))], length));
            break;
        }
        case 8:
            if (random.OneIn(8)) {
                // Built from a count and a character, because the literal "\0" would convert to an
                // empty string.
                tokens.insert(where, std::string(1, '\0'));  // a zero unit inside the text
            } else {
                tokens.insert(where, DeeplyNestedSource(random, 1 + static_cast<int>(random.Below(600))));
            }
            break;
        default: {
            static const char *const invalid[] = {"\xC0\x80", "\xFF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"};
            tokens.insert(where, invalid[random.Below(std::size(invalid))]);
        }
        }
    }
}

std::string DeeplyNestedSource(KTestRandom &random, int depth) {
    static const char *const openers[] = {
        "{",  "(", "namespace N { ", "class C { ", "G<", "if (a) ", "x = (", "-", "a[", "f(", "c ? ",
        "struct S { class C { ", "{ try ", "for (;;) ", "else ", "A.",
    };
    // One opener is drawn and repeated, and nothing is closed: "(" with a depth of 3 gives "(((".
    // Some openers hold two levels, so the real nesting can be twice the depth.
    return Repeat(openers[random.Below(std::size(openers))], depth);
}

std::string JoinTokens(const KSourceTokens &tokens) {
    std::string text;
    // Nothing is put between the tokens, so when a damage has removed the blank between "class"
    // and "A" the text reads "classA".
    for (const std::string &token : tokens) text += token;
    return text;
}
