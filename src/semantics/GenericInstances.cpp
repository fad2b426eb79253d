/*
 * Turns the argument list behind a generic's name into a class instance. ResolveGenericArguments
 * checks the name, resolves the arguments one after the other through ResolveName, checks their
 * count and depth, and hands them to FindOrMakeInstance. That looks in the engine's hash table
 * first and builds an instance on a miss, filing it under the same key so the next use finds it. A
 * new instance is only queued for completion here, so it may be returned while still incomplete.
 */
#include "semantics/GenericInstances.h"

#include <cstdint>
#include <memory>

#include "base/Diagnostics.h"
#include "model/MemberLookup.h"
#include "model/ScriptClass.h"
#include "model/ScriptLookup.h"
#include "semantics/CompletionState.h"
#include "semantics/NameResolution.h"
#include "semantics/SemanticErrorTexts.h"

namespace {
using Item = KScriptParsedType::KSeqItem;
using Items = KScriptParsedType::KItems;
using Arguments = KList<KScriptDataType *, int>;
using Lookup = KScriptLookup;

// The generic that the name before "<" denotes; anything but a generic class is refused at `open`.
KScriptClass *GenericNamedBefore(KScriptEngine *engine, const KScriptLookup &result, const Item &open) {
    // Stays unset on the last branch below, which relies on ReportErrorAt not returning.
    KScriptClass *named;
    if (result.Kind == KindClass)
        named = static_cast<KScriptClass *>(result.Found);
    else if (result.Kind == KindNestedClass)
        named = static_cast<const KScriptClass::KClassEnvelop *>(result.Found)->Class;
    else
        engine->Diagnostics->ReportErrorAt(ParametersOfNonGeneric, open);
    if (!named->IsGeneric())
        engine->Diagnostics->ReportErrorAt(FillText(ParametersOfNonGenericClass, named->GetText()), open);
    return named;
}

bool IsParentNameContext(int mode, const KScriptContext *scope, const KScriptNamed *current) noexcept {
    // A parent name is read in the scope that declares its class; an argument list nested in it is
    // read there too, which is the only type-name resolution whose scope is not the current class.
    return mode == ResolveModeParent || (mode == ResolveModeType && scope != current);
}

// One asterisk item carries its number of levels: with a Count of 2 the type is wrapped twice,
// giving a pointer to a pointer, and one item is skipped. Without an asterisk, type and item stay
// as they are.
const Item *SkipAsterisk(const Items &items, const Item *item, KScriptClass *&type, KScriptEngine *engine) {
    if (item == nullptr || item->Kind != KScriptParsedType::ItemAsterisk) return item;
    const int levels = KScriptParsedType::As<KScriptParsedType::KSeqItemAsterisk>(*item).Count;
    for (int level = 0; level < levels; ++level) type = KScriptClass::GetPointerType(type, engine);
    return items.Next(item);
}

// In a parent name of an instance, a plain parameter name of its generic (asterisks may follow) is
// the instance's own argument: true with the argument's class and the item after it.
bool ReadOwnArgument(KScriptEngine *engine, const Items &items, const Item *first, KScriptNamed *current,
                     KScriptClass *&type, const Item *&next) {
    if (first->Kind != KScriptParsedType::ItemName || current == nullptr || current->ObjectKind == KindNamespace)
        return false;
    const auto *instance = static_cast<const KScriptClass *>(current);
    // Without a TemplateOrigin there are no arguments to stand in for parameter names, so the name
    // goes through ordinary resolution instead.
    if (instance->TemplateOrigin == nullptr) return false;
    Lookup found;
    if (!FindTemplateArgument(instance, KScriptParsedType::As<KScriptParsedType::KSeqItemName>(*first).Name, found))
        return false;
    type = static_cast<KScriptClass *>(found.Found);
    next = SkipAsterisk(items, items.Next(first), type, engine);
    return true;
}

// Resolves one argument starting at `first` (null: none written) and returns the item after it,
// with the argument's class in `type`.
const Item *ResolveArgument(KScriptEngine *engine, int mode, const Items &items, const Item *first,
                            KScriptContext *scope, KScriptNamed *current, KClassesChain &chain,
                            KScriptClass *&type) {
    // The items ended right after the "<" or a comma. The type stays null, which makes the caller
    // report the error.
    if (first == nullptr) return nullptr;
    Lookup argument;
    const Item *next = nullptr;
    if (IsParentNameContext(mode, scope, current)) {
        // The instance's own arguments are tried before the scope, so a parameter T wins over a
        // class T declared outside.
        if (ReadOwnArgument(engine, items, first, current, type, next)) return next;
        next = ResolveName(engine, 2, items, first, scope, nullptr, current, chain, argument);
    } else {
        // Outside a parent name the argument starts an empty chain, so classes under way in the
        // caller's chain are not seen while it is resolved. In a parent name the caller's chain is
        // passed on.
        KClassesChain ownChain;
        next = ResolveName(engine, 2, items, first, current, nullptr, current, ownChain, argument);
    }
    type = GetResolvedClass(argument);
    return next;
}

// Points at the item where reading stopped, or at the "<" when the items ran out. The argument
// loop depends on this not returning.
[[noreturn]] void ReportArgumentError(KScriptEngine *engine, const Item *at, const Item &open) {
    engine->Diagnostics->ReportErrorAt(GenericParametersError, at != nullptr ? *at : open);
}

int DeepestArgument(const Arguments &arguments) noexcept {
    int depth = 0;
    for (const KScriptDataType *argument : arguments) {
        const int own = GenericNestingDepth(argument);
        if (own > depth) depth = own;
    }
    return depth;
}

void CheckArguments(KScriptEngine *engine, const KScriptClass *generic, const Arguments &arguments,
                    const Item &open) {
    if (arguments.Count() != generic->TemplateParams.Count())
        engine->Diagnostics->ReportErrorAt(FillText(GenericParameterCount, generic->GetText()), open);
    // The instance will be one level deeper than its deepest argument. With the limit of 32, an
    // argument of depth 31 gives an instance of depth 32 and passes, while one of depth 32 is
    // refused.
    if (DeepestArgument(arguments) >= MaxGenericNestingDepth)
        engine->Diagnostics->ReportErrorAt(InternationalMessage(MessageGenericNestingTooDeep, generic->GetText()),
                                           open);
}

// Arguments are compared by address and in order, so Pair<A, B> and Pair<B, A> are different
// instances.
bool HasArguments(const KScriptClass &instance, const Arguments &arguments) noexcept {
    if (instance.TemplateParams.Count() != arguments.Count()) return false;
    for (int i = 0; i < arguments.Count(); ++i)
        if (instance.TemplateParams.Items()[i].Argument != arguments.Items()[i]) return false;
    return true;
}

// The hash of an instance's generic and argument classes.
size_t InstanceKey(const KScriptClass *generic, const Arguments &arguments) noexcept {
    const auto word = [](const void *type) { return size_t(reinterpret_cast<uintptr_t>(type)); };
    size_t key = word(generic);
    // Multiplying after each xor makes the order of the arguments count. Different lists can still
    // share a key, so a match must be confirmed with HasArguments.
    for (const KScriptDataType *argument : arguments) key = (key ^ word(argument)) * size_t(0x100000001B3ull);
    return key ^ (key >> 29);
}
}  // namespace

int GenericNestingDepth(const KScriptDataType *type) noexcept {
    if (type == nullptr) return 0;
    const int kind = type->ObjectKind;
    if (kind != KindClass && kind != KindEnum && kind != KindEvent) return 0;
    const auto *level = static_cast<const KScriptClass *>(type);
    int depth = 0;
    // Stops once the count has passed the limit, as the result is then large enough to be refused.
    // A pointer to a pointer to List<int> gives 2 + 1 = 3.
    for (; level->Pointee != nullptr && depth <= MaxGenericNestingDepth; level = level->Pointee) ++depth;
    return depth + level->InstanceDepth;
}

KScriptClass *FindOrMakeInstance(KScriptEngine *engine, KScriptClass *generic, const Arguments &arguments) {
    // One instance is made for each generic and argument list, so the filed instance that has them
    // is the first of the generic's instances that has them.
    auto &filed = engine->Completion->InstancesByArguments;
    const size_t key = InstanceKey(generic, arguments);
    // Entries with an equal key may belong to another generic or argument list, hence both
    // comparisons.
    for (auto [at, end] = filed.equal_range(key); at != end; ++at)
        if (at->second->TemplateOrigin == generic && HasArguments(*at->second, arguments)) return at->second;
    std::unique_ptr<KScriptClass> made(
        KScriptClass::ConstructInstance(generic, static_cast<KScriptNamed *>(generic->Scope), *engine->Diagnostics));
    // For G<G<int>>, int has depth 0, the inner instance 1 and the outer one 2. Storing the depth
    // spares later checks from walking the arguments again.
    made->InstanceDepth = DeepestArgument(arguments) + 1;
    for (KScriptDataType *argument : arguments) {
        // Only the argument is set; the parameter's name is left to the generic's own record.
        KScriptClass::KTemplateParam record;
        record.Argument = argument;
        made->TemplateParams.Add(record);
    }
    KScriptClass *instance = made.get();
    generic->Instances.Add(instance);
    // Ownership passes to the generic only after Add has succeeded; until then a failure still
    // frees the instance.
    made.release();
    filed.emplace(key, instance);
    engine->Completion->InstancesToComplete.Add(instance);
    return instance;
}

const KScriptParsedType::KSeqItem *ResolveGenericArguments(KScriptEngine *engine, int mode, const Items &items,
                                                           const Item *open, KScriptContext *scope,
                                                           KScriptNamed *current, KClassesChain &chain,
                                                           KScriptLookup &result) {
    // Must come before the arguments and the final assignment, because result holds the generic's
    // name on entry and the instance on return.
    KScriptClass *generic = GenericNamedBefore(engine, result, *open);
    Arguments arguments;
    const Item *item = open;
    for (;;) {
        KScriptClass *type = nullptr;
        // Here item is the "<" on the first round and a comma on later ones, so the argument
        // starts right behind it. For Map<A, B> the loop runs twice and leaves item on the ">".
        item = ResolveArgument(engine, mode, items, items.Next(item), scope, current, chain, type);
        if (type == nullptr) ReportArgumentError(engine, item, *open);
        arguments.Add(type);
        if (item != nullptr && item->Kind == KScriptParsedType::ItemTemplateParamsEnd) break;
        if (item == nullptr || item->Kind != KScriptParsedType::ItemTemplateParamsDelimiter)
            ReportArgumentError(engine, item, *open);
    }
    // FindOrMakeInstance checks neither count nor depth, so a bad list has to be stopped here,
    // before an instance is made and filed.
    CheckArguments(engine, generic, arguments, *open);
    result.Kind = KindClass;
    result.Found = FindOrMakeInstance(engine, generic, arguments);
    return items.Next(item);
}
