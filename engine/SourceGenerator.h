// Turns pasted sheet rows into the three blocks of bean source.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "GenerationSettings.h"

namespace pelmora {

// The three blocks of a generated-source window, code page 932 bytes; each entry ends with CR LF.
struct GeneratedSource {
    std::string memMember;
    std::string memConstructor;
    std::string memGetSet;
    // False when memory ran out: the run ended early, and the blocks hold the whole entries made
    // before that (never part of one). A caller must not pass them off as the whole.
    bool complete = true;
};

// Longest part of an input line that is read.
inline constexpr std::size_t kMaxLineBytes = 4096;

// Generation as a pure function of the settings and the input text (code page 932 bytes).
GeneratedSource GenerateSource(const GenerationSettings& settings, std::string_view input);

// The resolved data type of every row that GenerateSource turns into a member, in row order.
std::vector<std::string> UsedDataTypes(const GenerationSettings& settings, std::string_view input);

// Which template a comment is filled from. The numbers are those of the earlier program's kind.
enum class CommentKind { Member = 0, Get = 1, Set = 2 };

// The builders, exposed for tests. Each works on one row's values. When memory runs out they throw
// std::bad_alloc, and `out` may then hold part of the text: GenerateSource rolls the entry back.
class SourceBuilder {
  public:
    explicit SourceBuilder(const GenerationSettings& settings);

    std::string ExpandComment(CommentKind kind, std::string_view itemName, std::string_view dataType,
                              std::string_view description) const;
    std::string BuildFieldDecl(std::string_view itemName, std::string_view dataType) const;
    std::string BuildInitLine(std::string_view itemName, std::string_view dataType) const;
    std::string BuildGetter(std::string_view itemName, std::string_view dataType) const;
    std::string BuildSetter(std::string_view itemName, std::string_view dataType) const;
    std::string BuildParamName(std::string_view itemName) const;

    // Notation to Java type, with the fallbacks; `hasDataTypeRole` false gives "[データ型]".
    std::string_view ResolveType(bool hasDataTypeRole, std::string_view notation) const;
    std::string_view InitialValue(std::string_view dataType) const;

    // Appending forms used by GenerateSource: the same bytes without temporaries.
    void AppendComment(std::string& out, CommentKind kind, std::string_view itemName,
                       std::string_view dataType, std::string_view description) const;
    void AppendFieldDecl(std::string& out, std::string_view itemName, std::string_view dataType) const;
    void AppendInitLine(std::string& out, std::string_view itemName, std::string_view dataType) const;
    void AppendGetter(std::string& out, std::string_view itemName, std::string_view dataType) const;
    void AppendSetter(std::string& out, std::string_view itemName, std::string_view dataType) const;

  private:
    const GenerationSettings& s_;
    bool scopeOwnLine_;
    bool guardNull_;
};

// True for Java's eight primitive type names, written exactly so.
bool IsJavaPrimitive(std::string_view type);

// The get and set method names of a row under the naming choice: "get"/"set" and the item name as
// written, or under MethodNaming::JavaBeans its first letter upper-cased (cp932::UpperCaseFirst)
// and "is" instead of "get" when the data type is the primitive boolean. Any number other than
// JavaBeans's names as written, as the earlier program did.
void AppendGetterName(std::string& out, MethodNaming naming, std::string_view itemName,
                      std::string_view dataType);
void AppendSetterName(std::string& out, MethodNaming naming, std::string_view itemName);
std::string GetterName(MethodNaming naming, std::string_view itemName, std::string_view dataType);
std::string SetterName(MethodNaming naming, std::string_view itemName);

// A value put into a comment template must not end the comment. Where a "*/" of the filled comment
// holds a character of a value, the "/" is written "&#47;" when it is the value's, else the value's
// "*" is written "&#42;"; a "*/" of the template's own stays. Javadoc shows both forms as the
// characters themselves, and nothing else of the comment changes.
//
// Whether the filled comment could be written otherwise than a plain fill because of `value`: only
// a value holding "*" or "/" can take part in a "*/". The compiled generator fills such rows
// through SourceBuilder.
bool CommentValueMayBeEscaped(std::string_view value);

// The lines of the given blocks, each followed by CR LF, as copying all three areas joins them.
std::string JoinBlocksForCopy(const std::vector<std::string_view>& blocks);

} // namespace pelmora
