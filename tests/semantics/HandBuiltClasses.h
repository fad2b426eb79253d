// Classes built by hand on top of the built-in ones, for the steps of class completion that run on
// classes whose parents and member types are resolved already: each class has its destructor in
// slot 0 and, once its members are declared, its parents' members copied in front of its own.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "BuiltinsTestSupport.h"
#include "model/LocalVars.h"
#include "model/MemberIndex.h"

class HandBuiltClassesTest : public BuiltinsTest {
protected:
    void SetUp() override { Register(1); }

    // A declared parameter (or local) in a parameter list: its name, class and modifier.
    struct KParam {
        const char16_t *Name;
        KScriptClass *Type;
        int Modifier = KScriptLocalVars::ModifierNone;
    };

    // A class of Root with the given parents (none: a class at the top, like the root object class)
    // and its implicit destructor in slot 0.
    KScriptClass *Class(const char16_t *name, std::initializer_list<KScriptClass *> parents = {});
    // A struct of Root of the given value size, complete.
    KScriptClass *Struct(const char16_t *name, int size);

    // A routine of `owner` named `name` (text living as long as the test), a function of `result` or
    // a procedure, with the declared parameters, filed by its declaration kind: virtual and
    // override in the own virtual table, static in the static routines, else in the routines.
    KScriptObjRoutine *Method(KScriptClass *owner, const char16_t *name, int kind, KScriptClass *result,
                              std::initializer_list<KParam> parameters = {}, int access = KScriptClass::AccessPublic,
                              int line = 1);
    // Appends local variables to a routine.
    static void Locals(KScriptObjRoutine *routine, std::initializer_list<KParam> locals);

    // What resolving the parents does to a hand-built class: the parents' members copied in front
    // of its own, the index built, flag 0x10.
    static void Inherit(KScriptClass *type);

    // The frame offsets of a routine's parameters, in list order, and of its locals.
    static std::vector<int> ParameterOffsets(const KScriptObjRoutine &routine);
    static std::vector<int> LocalOffsets(const KScriptObjRoutine &routine);

    // The stored messages as lines "kind (line, column): text".
    std::vector<std::string> Messages();
};
