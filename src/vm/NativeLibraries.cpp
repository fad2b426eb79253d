#include "vm/NativeLibraries.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "core/Kexceptions.h"
#include "core/Kfiles.h"
#include "core/Localization.h"
#include "core/Platform.h"
#include "vm/AssemblyFile.h"
#include "vm/Cage.h"
#include "vm/Environment.h"
#include "vm/PrintableText.h"
#include "vm/RuntimeStrings.h"

namespace {

// "_InitLibrary" as the machine calls it: the environment and the three callback words.
using KInitLibrary = void (*)(KScriptEnvironment *, void *, void *, void *);

// The name stored in a library or method record (units may sit at any 2-byte boundary).
UString RecordName(uint32_t record, uint32_t lengthOffset, uint32_t nameOffset) {
    const uint8_t *r = KCage::Host(record);
    const uint32_t length = ReadU32(r + lengthOffset);
    std::u16string name(length, u'\0');
    std::memcpy(name.data(), r + nameOffset, 2 * uint64_t{length});
    return UString(name.data(), static_cast<int>(length));
}

bool Holds(const UString &text, char16_t unit) {
    for (int i = 0; i < text.Length(); ++i)
        if (text[i] == unit) return true;
    return false;
}
// A NUL inside a name would cut the text dlopen or dlsym sees short: that name names nothing.
bool HoldsNul(const UString &name) { return Holds(name, u'\0'); }

// The directory as dlopen must see it: with a '/', so no search path is ever consulted.
UString LibraryDirectory(const KAssemblyFile &request) {
    const UString directory = request.Directory.IsEmpty() ? ProgramDirectory() : request.Directory;
    return Holds(directory, u'/') ? directory : UString(u"./") + directory;
}

UString LibraryName(const KScriptEnvironment::KNativeLibrary &library) {
    return RecordName(library.Record, kLibNameLength, kLibName);
}
UString LibraryPath(const UString &directory, const UString &name) { return directory + name + UString(u".so"); }

// A library is a file in the directory: a name with a '/' could reach any file, and opening it
// runs its initialisers. Every record is checked before the first library is opened.
void RefuseNamesWithADirectory(const KScriptEnvironment &env, const UString &directory) {
    for (const KScriptEnvironment::KNativeLibrary &library : env.Libraries) {
        const UString name = LibraryName(library);
        if (Holds(name, u'/'))
            throw KRuntimeError(
                InternationalMessage(MessageLibraryNotLoaded, PrintableText(LibraryPath(directory, name))));
    }
}

void LoadLibrary(KScriptEnvironment &env, KScriptEnvironment::KNativeLibrary &library, const UString &directory) {
    const UString name = LibraryName(library);
    const UString path = LibraryPath(directory, name);
    PlatformInitLocaleForNativeCode();  // the library's initialisers may read it
    if (!HoldsNul(path)) library.Handle = dlopen(PlatformEncodeLenient(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library.Handle == nullptr)
        throw KRuntimeError(InternationalMessage(MessageLibraryNotLoaded, PrintableText(path)));

    void *init = dlsym(library.Handle, "_InitLibrary");
    if (init == nullptr)
        throw KRuntimeError(InternationalMessage(MessageMethodNotFound, UString(u"_InitLibrary"), PrintableText(name)));
    try {
        reinterpret_cast<KInitLibrary>(init)(&env, reinterpret_cast<void *>(&LibraryNewRTStringFromText), nullptr,
                                             nullptr);
    } catch (...) {
        throw KRuntimeError(InternationalMessage(MessageInitLibraryFailed, PrintableText(name)));
    }
}

void ResolveMethod(const KScriptEnvironment &env, KScriptEnvironment::KNativeMethod &method) {
    const KScriptEnvironment::KNativeLibrary &library = env.Libraries[method.Library];
    const UString exportName = NativeMethodExportName(method.Record);
    method.Address = nullptr;
    try {
        if (!HoldsNul(exportName)) method.Address = dlsym(library.Handle, UStringToAString(exportName).c_str());
    } catch (const KException &) {
        // not valid UTF-16: no export can carry that name
    }
    if (method.Address == nullptr)
        throw KRuntimeError(InternationalMessage(MessageMethodNotFound, PrintableText(exportName),
                                                 PrintableText(LibraryName(library))));
}

}  // namespace

UString NativeMethodExportName(uint32_t record) {
    return UString(u"_") + RecordName(record, kMethodNameLength, kMethodName);
}

UString ProgramDirectory() {
    UString directory = ExtractDir(PlatformProgramPath(nullptr));
    return directory.IsEmpty() ? UString(u"./") : directory;
}

void *LibraryNewRTStringFromText(KScriptEnvironment *environment, const char16_t *text) noexcept {
    if (environment == nullptr || text == nullptr) return nullptr;
    try {
        return KCage::Host(NewRTStringFromText(*environment, text));
    } catch (...) {
        return nullptr;
    }
}

void LoadNativeLibraries(const KAssemblyFile &request, KScriptEnvironment &environment) {
    environment.NativeCalls.reset();
    if (environment.Libraries.empty()) return;
    const UString directory = LibraryDirectory(request);
    RefuseNamesWithADirectory(environment, directory);
    for (KScriptEnvironment::KNativeLibrary &library : environment.Libraries)
        LoadLibrary(environment, library, directory);
    for (KScriptEnvironment::KNativeMethod &method : environment.Methods) ResolveMethod(environment, method);
}
