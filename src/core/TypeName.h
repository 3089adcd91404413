#pragma once
// Readable type names for log messages ("Manager_Ads", "MyAD::MyADManager").

#include <string>
#include <typeinfo>

std::string demangledTypeName(const std::type_info& type);

template <class T>
const std::string& typeNameOf() {
    static const std::string name = demangledTypeName(typeid(T));
    return name;
}
