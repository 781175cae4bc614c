// Which import declarations a class needs for the data types its members use.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// The fully qualified name of a common JDK type known by its simple name (Date gives
// java.util.Date), or empty: java.lang types, primitives and the user's own classes need no import.
std::string_view KnownImport(std::string_view simpleName);

// The imports that `types` (data types as the type table gives them, code page 932 bytes) need:
// every simple name the table knows, inside generics and arrays too, once each, sorted. A name
// written with its package (java.util.Date) needs none.
std::vector<std::string> ImportsFor(const std::vector<std::string>& types);

} // namespace pelmora
