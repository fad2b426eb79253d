// Native libraries for Tovic programs: what a shared object must export, how the machine passes
// arguments and takes results, and how a method reports a failure.
//
// A program declares a library by name, say "geometry"; the machine loads
// <directory of the tovic program>/geometry.so once per run, before the program starts, and then
// looks up one export per declared method. The name is a file name: one with a '/' is refused.
// Build the library as C++ against the shared libstdc++ (the default of g++), position
// independent:
//
//   g++ -std=c++20 -shared -fPIC -o geometry.so geometry.cpp
//
// ---- Exports -----------------------------------------------------------------------------------
//
// Every export has C linkage (use TOVIC_EXPORT):
//
//   TOVIC_EXPORT void _InitLibrary(KScriptEnvironment* environment, void* newRTStringFromText,
//                                  void* reserved1, void* reserved2);
//       Called once per run, right after the library is loaded and before any method is looked up.
//       `newRTStringFromText` is a KNewRTStringFromText; keep it and the environment for the run.
//       The two reserved words are null. An exception leaving it stops the program before it runs.
//
//   TOVIC_EXPORT <result> _<MethodName>(<parameters>);
//       One per declared method: an underscore and the method's name as declared, in UTF-8.
//
// ---- Types ---------------------------------------------------------------------------------------
//
//   code  declared type   C type             notes
//   1     void            void               result only
//   2     byte            char16_t           one UTF-16 unit
//   3     int             int32_t
//   4     double          double
//   5     bool            int32_t            0 or 1
//   6     pointer         void* (or T*)      null stays null; a result must be null or point into
//                                            the machine's memory (an argument, or memory reached
//                                            from one)
//   7     struct          a struct           by value, laid out as the program's struct: 4-byte
//                                            integers (and 2-byte units); a reference or pointer
//                                            field inside it is a 32-bit machine address, not a C
//                                            pointer
//
// The machine's memory is a 32-bit world inside the host process. Pointers it passes stay valid
// for the call; objects the program frees later go away, so do not keep them beyond it.
//
// ---- Failures ------------------------------------------------------------------------------------
//
// A method reports a failure by throwing; the program sees an ExceptionLibrary:
//   - throw KLibraryThrow(make(environment, u"text")): the exception carries that string;
//   - any std::exception: its what(), read as UTF-8, becomes the text;
//   - anything else: an ExceptionLibrary without a text.
// A KLibraryThrow whose pointer is not a string made by the callback counts as "anything else".
//
// ---- Do not ----------------------------------------------------------------------------------------
//
//   - link libstdc++ statically (-static-libstdc++) or hide its symbols: exceptions would no longer be
//     recognised by the machine and would end the process;
//   - pass a struct holding a double by value: the platform's calling convention would place it
//     differently from the 4-byte integers the machine passes; take it by reference (a pointer);
//   - return a pointer to the library's own memory: the program can only see the machine's memory;
//   - call the callback outside the run that handed it over, or from another thread;
//   - unload the library or call exit(): the machine owns the process.
#pragma once

#include <cstdint>

#define TOVIC_EXPORT extern "C" __attribute__((visibility("default")))

// The machine's state; libraries only hand it back to the callback.
class KScriptEnvironment;

// Makes a run-time string of the machine from a NUL-terminated UTF-16 text and returns its address
// (the object pointer); null when the machine's memory is exhausted. The string has one reference,
// which a KLibraryThrow hands over to the program.
using KNewRTStringFromText = void *(*)(KScriptEnvironment *environment, const char16_t *text);

// Thrown by native library methods with a run-time string object of the virtual machine.
class KLibraryThrow {
public:
    explicit KLibraryThrow(void *runtimeString) noexcept : runtimeString_(runtimeString) {}
    void *RuntimeString() const noexcept { return runtimeString_; }

private:
    void *runtimeString_;
};
