/*
 * Writes small code stubs that forward a machine-raised exception to the class's ordinary
 * constructor and then throw the object. A class's position in one fixed array decides both
 * whether it is machine-raised and which slot of `RaiseEntries` its stub fills. The check runs
 * before a constructor is assembled, the stub is appended after that constructor's Return, so
 * normal execution never falls into it.
 */
#include "codegen/routines/RaiseEntries.h"

#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "codegen/CodegenErrorTexts.h"
#include "codegen/code/CodegenState.h"
#include "codegen/routines/RoutineCode.h"
#include "model/Routine.h"
#include "semantics/RoutineFrames.h"
#include "vm/ImageFormat.h"

namespace {

bool IsConstructor(const KScriptObjRoutine &routine) noexcept {
    return (routine.Flags & KScriptObjRoutine::FlagConstructor) != 0;
}

// The index of `type` among the machine-raised classes in footer order, -1 for another class.
int RaisedIndex(const KScriptEngine *engine, const KScriptClass *type) noexcept {
    // The index found here is used directly as the slot in `RaiseEntries`, so reordering this
    // array would make the machine enter the wrong class's constructor.
    const KScriptClass *const raised[kRaisedExceptionCount] = {
        engine->ClassExceptionNoObject, engine->ClassExceptionDivideByZero, engine->ClassExceptionInvalidCast,
        engine->ClassExceptionAmbiguousCast, engine->ClassExceptionLibrary};
    // The null test keeps a null type from matching a class pointer that is itself null.
    for (uint32_t i = 0; i < kRaisedExceptionCount; ++i)
        if (type != nullptr && raised[i] == type) return int(i);
    return -1;
}

// A constructor holding this and one string counts 2 parameters, 1 of them implicit, which gives
// 1.
int RealParameterCount(const KScriptObjRoutine &routine) noexcept {
    return routine.Count() - ImplicitParameterCount(routine);
}

// The machine's entry of a constructor without parameters: this, passed at the entry's frame,
// becomes the argument of an ordinary call.
void AppendPlainEntry(KScriptEngine *engine, KScriptObjRoutine *constructor) {
    const int32_t thisOffset = ThisFrameOffset(*constructor);
    EmitCode(engine, KInstruction(KVMOp::BPOffDrf_Push).Set(KVMOp_BPOffDrf_Push::Off, thisOffset));
    EmitCall(engine, engine->Codegen->Assembly.AssemblyCode, nullptr, constructor);
    // Drops the copy of this pushed for the call; the machine's own argument stays in the frame
    // until ReturnThrow removes the parameter area.
    EmitCode(engine, KInstruction(KVMOp::SL_Remove));
    EmitCode(engine, KInstruction(KVMOp::ReturnThrow)
                         .Set(KVMOp_ReturnThrow::ParametersStackSize, ParameterAreaSize(*constructor)));
}

// The entry of ExceptionLibrary's string constructor: the call with this and the message, then the
// release of the message the machine handed over.
void AppendStringEntry(KScriptEngine *engine, KScriptObjRoutine *constructor) {
    const int32_t thisOffset = ThisFrameOffset(*constructor);
    const int32_t textOffset = constructor->At(ImplicitParameterCount(*constructor)).FrameOffset;
    const int32_t area = ParameterAreaSize(*constructor);
    EmitCode(engine, KInstruction(KVMOp::BPOffDrf_Push).Set(KVMOp_BPOffDrf_Push::Off, thisOffset));
    EmitCode(engine, KInstruction(KVMOp::BPOffDrf_Push).Set(KVMOp_BPOffDrf_Push::Off, textOffset));
    EmitCall(engine, engine->Codegen->Assembly.AssemblyCode, nullptr, constructor);
    // The two pushes mirror the constructor's parameter list, so its area size is also the amount
    // to take off after the call. The same size serves ReturnThrow below for the machine's own
    // arguments.
    EmitCode(engine, KInstruction(KVMOp::Remove).Set(KVMOp_Remove::Length, area));
    AnnounceRoutineStep(engine, u"/* Cleaning params */");
    // Releases the message through the entry's own frame slot, and only after the call, because
    // the constructor still reads the string.
    EmitCode(engine, KInstruction(KVMOp::BPOffDrf_SafeRefRemove_1).Set(KVMOp_BPOffDrf_SafeRefRemove_1::Off, textOffset));
    EmitCode(engine, KInstruction(KVMOp::DestructorTail_2));
    EmitCode(engine, KInstruction(KVMOp::ReturnThrow).Set(KVMOp_ReturnThrow::ParametersStackSize, area));
}

}  // namespace

void CheckRaisedClassConstructors(KScriptEngine *engine, KScriptClass *type) {
    if (RaisedIndex(engine, type) < 0) return;
    const KScriptObjRoutine *first = nullptr;
    for (const KScriptClass::KRoutineEnvelop &envelope : type->Routines) {
        const KScriptObjRoutine *routine = envelope.Routine;
        // Inherited constructors also appear in the list, but one of those must not count as this
        // class's parameterless constructor.
        if (!envelope.IsOwnOf(type) || routine == nullptr || !IsConstructor(*routine)) continue;
        if (RealParameterCount(*routine) == 0) return;
        if (first == nullptr) first = routine;
    }
    // A class that declares no constructor of its own is not reported, as there is no source range
    // to point at.
    if (first == nullptr) return;
    engine->Diagnostics->ReportErrorAt(FillText(DefaultConstructorMissing, type->GetText()), first->Range());
}

void AppendRaiseEntry(KScriptEngine *engine, KScriptClass *type, KScriptObjRoutine *constructor) {
    const int index = RaisedIndex(engine, type);
    if (index < 0 || !IsConstructor(*constructor)) return;
    KAssembly &assembly = engine->Codegen->Assembly;
    const int real = RealParameterCount(*constructor);
    if (real == 0) {
        // The position is taken before anything is appended, so it names the entry's first
        // instruction.
        assembly.RaiseEntries[index] = assembly.AssemblyCode.End();
        AppendPlainEntry(engine, constructor);
        return;
    }
    // ExceptionLibrary can fill two slots: its parameterless constructor goes to index 4, the one
    // taking a string by value to `RaiseEntryLibraryString`. Other overloads get no entry.
    if (type != engine->ClassExceptionLibrary || real != 1) return;
    const KScriptLocalVars::KLocalVar &text = constructor->At(ImplicitParameterCount(*constructor));
    const bool stringOne = text.Type == engine->ClassString && text.Modifier == KScriptLocalVars::ModifierNone;
    if (!stringOne) return;
    assembly.RaiseEntries[KAssembly::RaiseEntryLibraryString] = assembly.AssemblyCode.End();
    AppendStringEntry(engine, constructor);
}
