#pragma once

// A shared library loaded at run time (dlopen) rather than linked, so a
// program that may never use it does not pay for it at start.

#include <dlfcn.h>

#include <string>

namespace vornel::runtime_library {

// The library, loaded for good (never closed); none, with `error` saying why.
inline void* Open(const char* file, std::string& error) {
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        error = std::string("cannot load ") + file + ": " + (why != nullptr ? why : "not found");
    }
    return library;
}

// `fn` bound to the library's symbol `name`; a symbol it lacks is added to
// `missing` (a comma-separated list).
template <class Fn>
void Bind(void* library, const char* name, Fn& fn, std::string& missing) {
    fn = reinterpret_cast<Fn>(dlsym(library, name));
    if (fn == nullptr) missing += missing.empty() ? name : std::string(", ") + name;
}

}  // namespace vornel::runtime_library
