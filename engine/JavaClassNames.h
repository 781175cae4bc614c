// The one home of Java's naming rules: identifiers, keywords, class and package names. A whole class
// file is refused before anything is written, and rows are checked, rather than by javac
// afterwards. Code page 932 bytes.
#pragma once

#include <span>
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

// Java's reserved words, the literals true, false and null, and "_".
bool IsJavaKeyword(std::string_view word);
// All of them, for a caller that looks for names that would make one.
std::span<const std::string_view> JavaKeywords();

// Whether a character may start, or continue, a Java identifier: the JDK's own
// Character.isJavaIdentifierStart and isJavaIdentifierPart, except that the identifier-ignorable
// characters (controls, format characters) are refused, since a name holding one reads as another.
bool IsJavaIdentifierStart(char32_t c);
bool IsJavaIdentifierPart(char32_t c);

// One identifier (code page 932 bytes): Empty, NotIdentifier with the first character that cannot
// stand where it stands (also bytes that are no character), or Keyword.
JavaNameCheck CheckJavaIdentifier(std::string_view id);

} // namespace pelmora
