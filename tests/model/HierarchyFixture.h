// Hand-built class hierarchies for the member index, the hiding rule and the class queries: classes
// in one namespace with parents resolved and a destructor in slot 0, members of every kind, and the
// parents' completion as the class walker would do it.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "model/MemberIndex.h"
#include "support/ClassParents.h"

class HierarchyTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        integer = KScriptClass::ConstructBuiltin(u"целочисленное", &root, nullptr, 4, true, false);
        string = KScriptClass::ConstructBuiltinReference(u"строка", &root, nullptr);
    }

    // A class of the namespace (which owns it) with the given parents, one row each, and its
    // implicit destructor in slot 0.
    KScriptClass *Class(const char16_t *name, std::initializer_list<KScriptClass *> parents = {},
                        KScriptNamed *scope = nullptr) {
        auto *type = new KScriptClass(Lex(name), scope != nullptr ? scope : &root, false, false);
        if (scope == nullptr) root.AddChild(type);
        SetParents(type, parents);
        AddSlot(type, NewRoutine(Lex(name), nullptr, KScriptObjRoutine::DeclareImplicitDestructor, type, nullptr));
        return type;
    }

    static void SetParents(KScriptClass *type, std::initializer_list<KScriptClass *> parents) {
        SetParentClasses(type, parents);
    }

    static KScriptClass::KRtti::KVirtualRoutineEnvelop *AddSlot(KScriptClass *type, KScriptObjRoutine *routine,
                                                                int access = KScriptClass::AccessPublic) {
        KScriptClass::KRtti::KVirtualRoutineEnvelop slot;
        slot.Routine = routine;
        slot.Access = access;
        slot.Flags = KScriptClass::EnvelopAccessible;
        return type->Rttis[0].VirtualRoutines.Add(slot);
    }

    // A routine of `type` with declared parameters of the given classes, filed by its declaration
    // kind: plain and constructor in the routines, virtual and override in the virtual table,
    // static, operator and cast in the static routines. A cast takes its result class.
    KScriptObjRoutine *Method(KScriptClass *type, const char16_t *name, std::initializer_list<KScriptClass *> types = {},
                              int kind = KScriptObjRoutine::DeclarePlain, int access = KScriptClass::AccessPublic,
                              KScriptClass *result = nullptr) {
        KScriptObjRoutine *routine = NewRoutine(Lex(name), nullptr, kind, type, result);
        for (KScriptClass *parameterType : types) AddParameter(*routine, Lex(u"a"), parameterType);
        using R = KScriptObjRoutine;
        if (kind == R::DeclareVirtual || kind == R::DeclareOverride) {
            AddSlot(type, routine, access);
            ++type->Rttis[0].VirtualRoutines.OwnCount;
            return routine;
        }
        KScriptClass::KRoutineEnvelop entry;
        entry.Routine = routine;
        entry.Access = access;
        entry.Flags = KScriptClass::EnvelopAccessible;
        const bool isStatic = kind == R::DeclareStatic || kind == R::DeclareOperator || kind == R::DeclareCast;
        (isStatic ? type->StaticRoutines : type->Routines).Add(entry);
        return routine;
    }

    KScriptClass::KField *Field(KScriptClass *type, const char16_t *name, int access = KScriptClass::AccessPublic,
                                KScriptClass *fieldType = nullptr, unsigned char flags = 0, bool isStatic = false) {
        KScriptClass::KField field;
        field.Declaration->Position = Lex(name);
        field.Declaration->Type = fieldType;
        field.Declaration->DeclaringClass = field.Declaration->NameOwner = type;
        field.Declaration->Name = new UString(name);
        field.Access = access;
        field.Flags = static_cast<unsigned char>(KScriptClass::FieldAccessible | flags);
        return (isStatic ? type->StaticFields : type->Fields).Add(field);
    }

    // A nested class of `type`, which owns it; with `hide` its entry carries the hide flag.
    KScriptClass *Nested(KScriptClass *type, const char16_t *name, bool hide = false) {
        auto *nested = new KScriptClass(Lex(name), type, false, false);
        KScriptClass::KClassEnvelop entry;
        entry.Class = nested;
        entry.DeclaringClass = type;
        entry.Access = KScriptClass::AccessPublic;
        entry.Flags = KScriptClass::EnvelopAccessible | (hide ? KScriptClass::EnvelopHide : 0);
        type->Classes.Add(entry);
        return nested;
    }

    // An event of `type`: a class of the event kind stands in for the event.
    void Event(KScriptClass *type, const char16_t *name) {
        KScriptClass::KEventEnvelop entry;
        entry.Event = KScriptClass::ConstructWithKind(KindEvent, Lex(name), type, nullptr, 0, false);
        entry.DeclaringClass = type;
        entry.Access = KScriptClass::AccessPublic;
        entry.Flags = KScriptClass::EnvelopAccessible;
        type->Events.Add(entry);
    }

    // What the class walker does once the parents are complete: index, sort, flag 0x10.
    static void Index(KScriptClass *type) {
        BuildIndexedNames(type->IndexedNames, *type);
        SortIndexedNames(type->IndexedNames, *type);
        type->Flags |= KScriptClass::FlagParentsResolved;
    }

    // The class whose mark number is `mark`: `type` itself or one of its ancestors; null if none is.
    static const KScriptClass *MarkedBy(const KScriptClass *type, int32_t mark) {
        if (type->MarkNumber == mark) return type;
        for (const KScriptClass::KRtti &row : type->Rttis) {
            const auto *parent = static_cast<const KScriptClass *>(row.Parent);
            if (parent == nullptr) continue;
            if (const KScriptClass *found = MarkedBy(parent, mark)) return found;
        }
        return nullptr;
    }

    // The index as "name declaring kind mark" lines; the mark as 0, -1 or the marking class's name.
    static std::vector<std::u16string> Entries(const KScriptClass *type) {
        std::vector<std::u16string> lines;
        for (const KScriptClass::KIndexedName &entry : type->IndexedNames) {
            std::u16string line = std::u16string(entry.Name(*type)) + u" " + Text(entry.DeclaringClass(*type)->Name) + u" " +
                                  Text(UString(entry.Kind)) + u" ";
            if (entry.Kind == KindField || entry.Kind == KindStaticField || entry.Kind == KindProperty) {
                line += u"-";
            } else {
                // Every record with a mark starts with it.
                const int32_t mark = *static_cast<const int32_t *>(entry.Member(*type));
                line += mark == 0 ? u"0" : mark == -1 ? u"-1" : Text(MarkedBy(type, mark)->Name);
            }
            lines.push_back(line);
        }
        return lines;
    }

    KScriptNamespace root{EmptyLexeme, nullptr, UString(u"Root")};
    KScriptClass *integer = nullptr;
    KScriptClass *string = nullptr;
};
