#include "model/ScriptEvent.h"

#include "base/KeywordTable.h"
#include "base/OperatorIds.h"
#include "core/Localization.h"
#include "model/ParsedType.h"

namespace {
// The parent of every event, the framework's List<Service.EventHandler>, as the parent name
// global.List<global.Service.EventHandler>: looked up from Root, so that nothing a user declares
// next to the event (a List, a Service) can capture it.
const char16_t GlobalName[] = u"global";
const char16_t ListName[] = u"List";
const char16_t ServiceName[] = u"Service";
const char16_t EventHandlerName[] = u"EventHandler";

// A name item over a fixed text placed, for messages, at the event's name.
template <size_t N> void AppendName(KScriptParsedType &parsed, const char16_t (&text)[N], const KScriptLexeme &at) {
    KScriptLexeme range = at;
    range.Begin.Pointer = text;
    range.End.Pointer = text + (N - 1);
    parsed.Append<KScriptParsedType::KSeqItemName>(range).Name = range;
}

// Appends an implicit parameter (empty range, ordinal -1) with `modifier`, named by the word of
// keyword row `nameRow` in the message language of the moment.
void AppendImplicitParameter(KScriptLocalVars::KLocalVars &list, KScriptObj *type, KScriptObj *owner, int modifier,
                             int nameRow) {
    auto name = std::make_unique<UString>(KeywordText(nameRow));
    list.Add(KScriptLocalVars::KLocalVar{EmptyLexeme, 0, type, owner, name.get(), modifier, -1});
    name.release();
}
}  // namespace

KScriptEvent::KScriptEvent(const KScriptLexeme &nameRange, KScriptNamed *scope)
    : KScriptClass(nameRange, scope, false, false) {
    ObjectKind = KindEvent;
    AddEventHandlerParameter();
}

KScriptEvent::KScriptEvent(const KScriptLexeme &nameRange, KScriptNamed *scope,
                           std::unique_ptr<KScriptParsedType> &result)
    : KScriptClass(nameRange, scope, false, false) {
    ObjectKind = KindEvent;
    AppendImplicitParameter(Parameters.Ensure(), result.get(), this, KScriptLocalVars::ModifierResult,
                            keyword_rows::RowReturn);
    KScriptObj *resultType = result.release();
    try {
        AddEventHandlerParameter();
    } catch (...) {
        delete resultType;
        throw;
    }
}

KScriptEvent *KScriptEvent::ConstructWithResult(const KScriptLexeme &nameRange, KScriptNamed *scope,
                                                std::unique_ptr<KScriptParsedType> &result) {
    return new KScriptEvent(nameRange, scope, result);
}

void KScriptEvent::AddEventHandlerParameter() {
    AppendImplicitParameter(Parameters.Ensure(), this, this, KScriptLocalVars::ModifierThis, keyword_rows::RowThis);
    auto parent = std::make_unique<KScriptParsedType>();
    const KScriptLexeme &at = Range();
    AppendName(*parent, GlobalName, at);
    parent->AppendOperation(OpMember, EmptyLexeme);
    AppendName(*parent, ListName, at);
    parent->Append<KScriptParsedType::KSeqItemTemplateParamsBegin>(EmptyLexeme);
    AppendName(*parent, GlobalName, at);
    parent->AppendOperation(OpMember, EmptyLexeme);
    AppendName(*parent, ServiceName, at);
    parent->AppendOperation(OpMember, EmptyLexeme);
    AppendName(*parent, EventHandlerName, at);
    parent->Append<KScriptParsedType::KSeqItemTemplateParamsEnd>(EmptyLexeme);
    Rttis[0].Parent = parent.release();
}

KScriptEvent::KScriptEvent(KCopyTag tag, const KScriptEvent &source, KScriptClass *owner)
    : KScriptClass(tag, KindEvent, EmptyLexeme, owner, source.Name) {}

// Class completion deletes the parsed parent name of a class without template origin once it is
// resolved, which an event copy is: were the name shared, the first copy resolved would leave the
// generic's event and every later copy with a deleted name.
KScriptEvent *KScriptEvent::ConstructInstance(const KScriptEvent &source, KScriptClass *owner) {
    std::unique_ptr<KScriptEvent> copy(new KScriptEvent(KCopyTag{}, source, owner));
    copy->ConstructEventCopy(source);
    copy->MakeParentNameOwn();
    if (source.Parameters.Count() != 0) {
        copy->Parameters.List = std::make_unique<KScriptLocalVars::KLocalVars>(false);
        copy->Parameters.List->AppendList(*source.Parameters.List);
    }
    return copy.release();
}

void KScriptEvent::MakeParentNameOwn() {
    if (Rttis.Count() == 0) return;
    KScriptObj *&parent = Rttis.Items()[0].Parent;
    if (parent == nullptr || parent->ObjectKind != KindParsedType) return;
    const auto &shared = *static_cast<const KScriptParsedType *>(parent);
    auto own = std::make_unique<KScriptParsedType>(shared.Range());
    own->Assign(shared);
    own->LeadLexeme = shared.LeadLexeme;
    parent = OwnParentName = own.release();
}

KScriptEvent::~KScriptEvent() {
    if (OwnParentName == nullptr || Rttis.Count() == 0 || Rttis.Items()[0].Parent != OwnParentName) return;
    delete OwnParentName;
    Rttis.Items()[0].Parent = nullptr;
}

namespace {
void ReleaseOwnParameterTypes(KScriptClass *event) noexcept {
    if (auto *own = dynamic_cast<KScriptEvent *>(event)) ReleaseParameterTypes(own->Parameters);
}
}  // namespace

void ReleaseEventParsedTypes(KScriptClass &owner) noexcept {
    for (int i = int(owner.Events.Count()) - 1; i >= 0; --i) {
        KScriptClass::KEventEnvelop &entry = owner.Events.Items()[i];
        if (entry.DeclaringClass != &owner) break;
        ReleaseOwnParameterTypes(entry.Event);
    }
    if (owner.ObjectKind == KindEvent && owner.Scope != nullptr && owner.Scope->ObjectKind == KindNamespace)
        ReleaseOwnParameterTypes(&owner);
}
