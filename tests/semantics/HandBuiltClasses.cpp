/*
 * Assembles classes with resolved parents directly, without reading any source. Class and Struct
 * add a type to Root, Method and Locals give it routines with parameters and variables, and
 * Inherit comes last, when the class's own members are in place. The remaining methods turn frame
 * offsets and stored messages into plain vectors that a test can compare.
 */
#include "HandBuiltClasses.h"

#include "model/Routine.h"
#include "model/ScriptNamespace.h"
#include "support/ClassParents.h"

namespace {
// A range over a text that lives as long as the test, at line and column.
KScriptLexeme Range(const char16_t *text, int line = 1, int column = 1) {
    // The end column is counted from the start column: a name of 3 characters at column 20 ends at
    // column 23.
    const int length = UString::TextLength(text);
    return {{text, 0, line, column}, {text + length, 0, line, column + length}};
}

// An accessible entry of a routine list or a virtual table for a routine its owner declares.
template <class Envelop> Envelop Entry(KScriptObjRoutine *routine, int access) {
    Envelop entry;
    entry.Routine = routine;
    entry.Access = access;
    entry.Flags = KScriptClass::EnvelopAccessible;
    return entry;
}
using KSlot = KScriptClass::KRtti::KVirtualRoutineEnvelop;
}  // namespace

KScriptClass *HandBuiltClassesTest::Class(const char16_t *name, std::initializer_list<KScriptClass *> parents) {
    auto *type = new KScriptClass(Range(name), &Root(), false, false);
    Root().AddChild(type);
    SetParentClasses(type, parents);
    KScriptObjRoutine *destructor =
        NewRoutine(Range(name), engine.ClassObject, KScriptObjRoutine::DeclareImplicitDestructor, type, nullptr);
    // The destructor goes to the front, and Method appends to the same table, so the virtual
    // routines added later take the slots after it.
    type->Rttis[0].VirtualRoutines.Insert(0, Entry<KSlot>(destructor, KScriptClass::AccessPublic));
    return type;
}

KScriptClass *HandBuiltClassesTest::Struct(const char16_t *name, int size) {
    auto *type = new KScriptClass(Range(name), &Root(), true, false);
    Root().AddChild(type);
    type->ValueSize = size;
    // Both flags are set at once, so a struct counts as completed without a call of Inherit.
    type->Flags |= KScriptClass::FlagParentsResolved | KScriptClass::FlagPass1Done;
    return type;
}

KScriptObjRoutine *HandBuiltClassesTest::Method(KScriptClass *owner, const char16_t *name, int kind,
                                                KScriptClass *result, std::initializer_list<KParam> parameters,
                                                int access, int line) {
    using R = KScriptObjRoutine;
    KScriptObjRoutine *routine = NewRoutine(Range(name, line, 20), engine.ClassObject, kind, owner, result);
    int column = 40;
    for (const KParam &parameter : parameters) {
        // The column grows before it is used, so the parameters stand at columns 45, 50, 55 and so
        // on, while the routine's name is at column 20. This lets a message position tell them
        // apart.
        const KScriptLexeme range = Range(parameter.Name, line, column += 5);
        KScriptLocalVars::KLocalVar entry{
            range, 0, parameter.Type, routine, new UString(parameter.Name), parameter.Modifier, -1};
        routine->Ensure().Add(entry);
    }
    // A virtual or override routine is filed only in the first virtual table. OwnCount must grow
    // with each slot added here, and the early return keeps the routine out of the ordinary lists.
    if (kind == R::DeclareVirtual || kind == R::DeclareOverride) {
        owner->Rttis[0].VirtualRoutines.Add(Entry<KSlot>(routine, access));
        ++owner->Rttis[0].VirtualRoutines.OwnCount;
        return routine;
    }
    (kind == R::DeclareStatic ? owner->StaticRoutines : owner->Routines)
        .Add(Entry<KScriptClass::KRoutineEnvelop>(routine, access));
    return routine;
}

void HandBuiltClassesTest::Locals(KScriptObjRoutine *routine, std::initializer_list<KParam> locals) {
    for (const KParam &local : locals) AddLocalVariable(routine->Locals, local.Type, Range(local.Name), routine);
}

void HandBuiltClassesTest::Inherit(KScriptClass *type) {
    // The index has to be filled before it can be sorted, and the flag is set only once both are
    // done.
    BuildIndexedNames(type->IndexedNames, *type);
    SortIndexedNames(type->IndexedNames, *type);
    type->Flags |= KScriptClass::FlagParentsResolved;
}

std::vector<int> HandBuiltClassesTest::ParameterOffsets(const KScriptObjRoutine &routine) {
    std::vector<int> offsets;
    // The implicit result of a function is included: two declared parameters give three offsets,
    // the result's first.
    for (int i = 0; i < routine.Count(); ++i) offsets.push_back(routine.At(i).FrameOffset);
    return offsets;
}

std::vector<int> HandBuiltClassesTest::LocalOffsets(const KScriptObjRoutine &routine) {
    std::vector<int> offsets;
    for (int i = 0; i < routine.Locals.Count(); ++i) offsets.push_back(routine.Locals.At(i).FrameOffset);
    return offsets;
}

std::vector<std::string> HandBuiltClassesTest::Messages() {
    std::vector<std::string> lines;
    for (const KStoredMessage &message : messages) {
        // Every kind other than an error is shown as "info".
        std::string line = message.Kind == KStoredMessage::Error ? "error" : "info";
        line += " (" + std::to_string(message.Lexeme.Begin.Line) + ", " + std::to_string(message.Lexeme.Begin.Column) +
                "): " + UStringToAString(message.Text).c_str();
        lines.push_back(line);
    }
    return lines;
}
