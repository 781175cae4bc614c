// A whole Java source file: the three blocks of a make-source run put into the class template,
// with the package, the imports the member types need, the class name and its description.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "GenerationSettings.h"
#include "JavaClassNames.h"
#include "SourceGenerator.h"

namespace pelmora {

// Keywords of the class template, code page 932 bytes (shown here in UTF-8):
//   [パッケージ宣言]  "package P;" and an empty line, or nothing when no package is given
//   [インポート]      one "import Q;" line per import and an empty line, or nothing without imports
//   [クラス説明]      the class description
//   [クラス名]        the class name
//   [メンバ]          the member block, [コンストラクタ] the constructor block, [メソッド] the
//                     get/set block, each exactly as the make-source command generates it
//   [{]               an opening brace placed as the methods' braces are (the Scope setting)
// The template is filled in one pass: a value put in is never searched for a keyword.

// The template of a conventional file: package, imports, a Javadoc with the class description,
// the class with its members, a public no-argument constructor holding the initialisations and
// the get/set methods. Lines end with CR LF.
std::string DefaultClassTemplate();

// What the user gives for a class, code page 932 bytes.
struct ClassInfo {
    std::string name;
    std::string package;     // empty: no package declaration
    std::string description; // one line
};

enum class ClassProblem {
    None,
    ClassName,              // `name` says why
    PackageName,            // `name` says why
    DescriptionLineBreak,   // the description holds a line break
    DescriptionEndsComment, // the description holds "*/", which would end the Javadoc early
    NameTakenByImport,      // the class is named like a type it imports; `subject` is the import
};

struct ClassCheck {
    ClassProblem problem = ClassProblem::None;
    JavaNameCheck name;  // for ClassName and PackageName
    std::string subject; // for NameTakenByImport
    explicit operator bool() const { return problem == ClassProblem::None; }
};

// Whether `info` makes a class that compiles, given the imports it will hold.
ClassCheck CheckClassInfo(const ClassInfo& info, const std::vector<std::string>& imports);

struct ClassSource {
    ClassCheck check;
    std::string text;     // the whole file, lines ended by CR LF; empty when check fails
    bool complete = true; // false when memory ran out (see GeneratedSource::complete)
};

// The class from blocks already generated and the imports of their data types (ImportsFor).
ClassSource ComposeClass(const GenerationSettings& settings, const GeneratedSource& blocks,
                         const std::vector<std::string>& imports, const ClassInfo& info);

// The class straight from the rows: GenerateSource, the imports of the rows' types, ComposeClass.
ClassSource GenerateClass(const GenerationSettings& settings, std::string_view input, const ClassInfo& info);

enum class LineEnds { CrLf, Lf };

// `text` with its CR LF line ends as asked.
std::string WithLineEnds(std::string_view crLfText, LineEnds ends);

} // namespace pelmora
