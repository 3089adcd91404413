/*
 * Turns a compiler type name into the dotted form used in log messages, falling back to the raw
 * name when demangling fails.
 */
#include "TypeName.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <string_view>

std::string demangledTypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    const std::string_view full = status == 0 && text ? std::string_view(text.get()) : std::string_view(type.name());
    // Written the way the game's messages show type names: "MyAD.MyADManager".
    constexpr std::string_view hidden = "(anonymous namespace)::";
    std::string name;
    // "A::(anonymous namespace)::B" becomes "A.B": the first "::" gives the dot, then the hidden
    // part is skipped whole.
    for (std::size_t i = 0; i < full.size();) {
        if (full.substr(i, hidden.size()) == hidden) {
            i += hidden.size();
        } else if (full.substr(i, 2) == "::") {
            name += '.';
            i += 2;
        } else {
            name += full[i++];
        }
    }
    return name;
}
