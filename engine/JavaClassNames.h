// Whether a text can stand as a Java class name or package name, so that a whole class file is
// refused before anything is written rather than by javac afterwards. Code page 932 bytes.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

enum class JavaNameFault {
    None,
    Empty,          // nothing given (or, in a package, nothing between two dots)
    NotIdentifier,  // a character no Java identifier may hold there (`subject` is that character)
    Keyword,        // a reserved word or literal, e.g. class, int, true, _ (`subject` is the word)
    RestrictedType, // var, yield, record, sealed, permits: allowed as names, never as a class name
};

struct JavaNameCheck {
    JavaNameFault fault = JavaNameFault::None;
    std::string subject; // the offending character or word, code page 932 bytes
    explicit operator bool() const { return fault == JavaNameFault::None; }
};

// A top-level class name: one identifier, not a keyword and not a restricted type name.
JavaNameCheck CheckClassName(std::string_view name);

// A package name: identifiers joined by single dots. The empty text is the unnamed package and
// passes.
JavaNameCheck CheckPackageName(std::string_view name);

// Java's reserved words and the literals true, false and null.
bool IsJavaKeyword(std::string_view word);

} // namespace pelmora
