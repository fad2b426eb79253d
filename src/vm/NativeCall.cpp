/*
 * Carries a script's call into native code and back. CallLibraryMethod gets the prepared call from
 * CallAt, which decodes the record and looks up its method once, then keeps the outcome by
 * instruction address. Invoke runs the function on the argument bytes where they lie on the
 * machine stack and sorts an escaping exception into a KNativeFailure. Then either StoreResult
 * writes the result and IP moves on, or RaiseLibraryException builds a frame for the exception's
 * constructor and points IP there.
 */
#include "vm/NativeCall.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <unordered_map>

#include "core/Kexceptions.h"
#include "core/Platform.h"
#include "vm/Cage.h"
#include "vm/Environment.h"
#include "vm/Heap.h"
#include "vm/Interpreter.h"
#include "vm/NativeFfi.h"
#include "vm/NativeLibraries.h"
#include "vm/NativeSignature.h"
#include "vm/RuntimeStrings.h"

namespace {

// One CallLibrary instruction, checked, with its method and call interface.
struct KNativeCall {
    KNativeCall(const KNativeSignature &signature, uint32_t method, void *function)
        : Method(method), Function(function), Interface(signature) {}

    const KNativeSignature &Signature() const { return Interface.Signature(); }

    uint32_t Method;  // address of the method record
    void *Function;
    KNativeCallInterface Interface;
};

}  // namespace

// The calls met in a run, by instruction address.
class KNativeCallTable {
public:
    // An interface can be neither copied nor moved, because it holds pointers into its own
    // storage, so each call is owned through a pointer.
    std::unordered_map<uint32_t, std::unique_ptr<KNativeCall>> ByAddress;
};

void KNativeCallTableDelete::operator()(KNativeCallTable *table) const noexcept { delete table; }

namespace {

// The search needs env.Methods in ascending order of Record. It yields the first record at or
// after the one asked for: with records at 100 and 140, a request for 120 lands on 140 and the
// equality test refuses it.
const KScriptEnvironment::KNativeMethod &MethodAt(const KScriptEnvironment &env, uint32_t record) {
    const auto it = std::lower_bound(env.Methods.begin(), env.Methods.end(), record,
                                     [](const auto &m, uint32_t r) { return m.Record < r; });
    if (it == env.Methods.end() || it->Record != record)
        ThrowInternal(u"Invalid CallLibrary record: AssemblyOff does not land on a method record");
    if (it->Address == nullptr) ThrowInternal(u"Invalid CallLibrary record: its method is not linked");
    return *it;
}

std::unique_ptr<KNativeCall> BuildCall(const KScriptEnvironment &env, uint32_t ip) {
    // The footer closes the image and is no code, so the decoder gets only the bytes from ip up to
    // it.
    const uint32_t codeEnd = env.Image + env.ImageSize - kFooterSize;
    if (ip < env.Code || ip >= codeEnd) ThrowInternal(u"Invalid CallLibrary record: it lies outside the code");
    const KNativeSignature signature = DecodeCallLibrary(KCage::Host(ip), codeEnd - ip);
    // A negative delta works by unsigned wrap-around: ip 1000 with delta -200 gives record 800.
    const auto &method = MethodAt(env, ip + static_cast<uint32_t>(signature.MethodDelta));
    return std::make_unique<KNativeCall>(signature, method.Record, method.Address);
}

// The instruction at `ip`, checked and prepared on its first execution in this run.
KNativeCall &CallAt(KScriptEnvironment &env, uint32_t ip) {
    if (!env.NativeCalls) env.NativeCalls.reset(new KNativeCallTable);
    auto &calls = env.NativeCalls->ByAddress;
    if (const auto it = calls.find(ip); it != calls.end()) return *it->second;
    // Built before it is inserted, so a record that fails its checks leaves no entry behind and is
    // checked again if met once more.
    std::unique_ptr<KNativeCall> call = BuildCall(env, ip);
    return *calls.emplace(ip, std::move(call)).first->second;
}

// ---- Failures ------------------------------------------------------------------------------

// How a native method failed, by the three roads: its own string, a text, or nothing.
struct KNativeFailure {
    enum class KRoad : uint8_t { None, LibraryString, Text, Other };
    KRoad Road = KRoad::None;
    uint32_t String = 0;  // LibraryString: the string object handed over
    UString Text;         // Text
};

// True when `p` is the object pointer of a live run-time string in the heap.
bool IsLiveString(const KScriptEnvironment &env, const void *p) {
    const auto host = reinterpret_cast<uintptr_t>(p);
    const auto base = reinterpret_cast<uintptr_t>(KCage::Base());
    // The lower bound is tested first, since host - base would wrap for an address below the cage.
    if (p == nullptr || host < base || host - base >= kCageWindowEnd) return false;
    const auto s = static_cast<uint32_t>(host - base);
    if (s < kBlockToObject) return false;
    const uint32_t block = s - kBlockToObject;
    const KHeap &heap = KCage::Heap();
    const uint32_t capacity = heap.Capacity(block);  // 0 when not a live block
    // The length is read only from a block that can hold at least an empty string, and the string
    // must then fit that block.
    if (capacity < StringBlockSize(0)) return false;
    if (StringBlockSize(RTStringLength(s)) > capacity) return false;
    return ObjectClassPointer(s) == env.StringClass;
}

// Calls the method; an exception that leaves it is caught and classified.
KNativeFailure Invoke(const KScriptEnvironment &env, KNativeCall &call, const uint8_t *args) {
    KNativeFailure failure;
    try {
        call.Interface.Call(call.Function, args);
    } catch (const KLibraryThrow &thrown) {
        if (IsLiveString(env, thrown.RuntimeString())) {
            failure.Road = KNativeFailure::KRoad::LibraryString;
            failure.String = KCage::Offset(thrown.RuntimeString());
        } else {
            failure.Road = KNativeFailure::KRoad::Other;
        }
    } catch (const std::exception &e) {
        failure.Road = KNativeFailure::KRoad::Text;
        const char *what = e.what();
        // With a null text the road stays Text, so the string constructor still runs, with an
        // empty string.
        if (what != nullptr) failure.Text = PlatformDecodeLenient(what, std::strlen(what));
    } catch (...) {
        failure.Road = KNativeFailure::KRoad::Other;
    }
    return failure;
}

// A new ExceptionLibrary object with count 1; DP points at it.
uint32_t NewLibraryException(KScriptEnvironment &env) {
    KHeap &heap = KCage::Heap();
    const uint32_t block = heap.Allocate(env.Raised(KRaisedException::Library).Size);
    if (block == 0) {
        if (heap.IsCorrupted()) ThrowHeapFault(u"Allocation of ExceptionLibrary", KHeapResult::kCorrupted);
        ThrowMachineOutOfMemory();
    }
    WriteI32(KCage::Host(block), 1);
    env.DP = block + kBlockToObject;
    return env.DP;
}

// Enters the ExceptionLibrary constructor as the machine raises it: with the string argument
// (string constructor) or without (the constructor without parameters).
void RaiseLibraryException(KScriptEnvironment &env, const KNativeFailure &failure, uint32_t returnAddress) {
    const bool withString = failure.Road != KNativeFailure::KRoad::Other;
    // Four bytes each for the object, the return address and the saved BP, and four more for a
    // string.
    const uint32_t reserve = withString ? 16 : 12;
    // Taken before any allocation, so a full stack throws while the heap is still untouched. SP
    // then lies past the reserved bytes, which is why the frame is filled from SP - reserve.
    ReserveStack(env, reserve);
    const uint32_t object = NewLibraryException(env);
    uint32_t string = failure.String;
    if (failure.Road == KNativeFailure::KRoad::Text) string = NewRTStringFromText(env, failure.Text.c_str());

    uint8_t *p = env.Stack.SP() - reserve;
    WriteU32(p, object);
    p += 4;
    if (withString) {
        WriteU32(p, string);
        p += 4;
    }
    WriteU32(p, returnAddress);
    // BP is saved before it is replaced. With a string the frame holds the object at 0, the string
    // at 4, the return address at 8 and the old BP at 12; the new BP is its end, at 16.
    WriteU32(p + 4, env.BP);
    env.BP = env.Stack.SPAddr();
    env.IP = withString ? env.LibraryStringConstructor : env.Raised(KRaisedException::Library).Constructor;
}

// Stores the result below the arguments; false when a pointer result cannot be narrowed.
bool StoreResult(const KNativeCall &call, uint8_t *to) {
    const uint8_t *result = call.Interface.Result();
    switch (call.Signature().Result.Type) {
    case KNativeType::Char:
        // The whole widened word is read and then cut, which gives the low 16 bits whatever the
        // host's byte order.
        WriteU16(to - 2, static_cast<uint16_t>(ReadAs<ffi_arg>(result)));
        break;
    case KNativeType::Int:
    case KNativeType::Bool:
        WriteU32(to - 4, static_cast<uint32_t>(ReadAs<ffi_arg>(result)));
        break;
    case KNativeType::Double:
        WriteF64(to - 8, ReadF64(result));
        break;
    case KNativeType::Pointer: {
        const auto host = reinterpret_cast<uintptr_t>(ReadAs<void *>(result));
        const auto base = reinterpret_cast<uintptr_t>(KCage::Base());
        // Null passes as 0. Any other address must lie in the cage window, or the cut to 32 bits
        // would yield an unrelated machine address; on refusal nothing is written.
        if (host != 0 && (host < base || host - base >= kCageWindowEnd)) return false;
        WriteU32(to - 4, host == 0 ? 0 : static_cast<uint32_t>(host - base));
        break;
    }
    case KNativeType::Struct:
        std::memcpy(to - call.Signature().Result.Size, result, call.Signature().Result.Size);
        break;
    case KNativeType::Void:
        break;
    }
    return true;
}

}  // namespace

void CallLibraryMethod(KScriptEnvironment &env) {
    const uint32_t ip = env.IP;
    KNativeCall &call = CallAt(env, ip);
    const KNativeSignature &signature = call.Signature();
    // Summed in 64 bits so that a large StackSize cannot wrap. Three int arguments and a double
    // result need 12 + 8 = 20 bytes in use, as the result's room must already lie below the
    // arguments.
    if (uint64_t{signature.StackSize} + signature.Result.Size > env.Stack.Used())
        ThrowInternal(u"CallLibrary: the stack does not hold the arguments and the result");

    uint8_t *args = env.Stack.SP() - signature.StackSize;
    const uint32_t next = ip + signature.OpSize;
    KNativeFailure failure = Invoke(env, call, args);
    if (failure.Road == KNativeFailure::KRoad::None && !StoreResult(call, args)) {
        failure.Road = KNativeFailure::KRoad::Text;
        failure.Text = UString(u"Method '") + NativeMethodExportName(call.Method) +
                       UString(u"' returned a pointer outside the machine's memory");
    }
    if (failure.Road != KNativeFailure::KRoad::None) {
        RaiseLibraryException(env, failure, next);
        return;
    }
    env.IP = next;
}
