/*
 * Builds the source of a whole Java class by filling a template with generated blocks.
 * GenerateClass derives the blocks and the imports from the same rows and passes them to
 * ComposeClass, which has CheckClassInfo accept the names, the description and the imports before
 * Fill replaces the template's keywords. A refusal comes back in the result's check, memory
 * running out as complete set to false. Lines are joined with CR LF; WithLineEnds is a separate
 * step that can reduce them to LF.
 */
#include "ClassGenerator.h"

#include <new>
#include <stdexcept>

#include "Cp932.h"
#include "Cp932Literal.h"
#include "JavaImports.h"

namespace pelmora {

namespace {

// What a keyword is replaced with. A new value needs an entry in Keywords() and a case in Fill.
enum class Slot { Package, Imports, Description, Name, Members, Constructor, Methods, Brace };

struct Keyword {
    std::string text;
    Slot slot;
};

// Built on the first call and kept, so the keywords are converted to code page 932 once. Fill
// takes the first entry that matches; no keyword here is the start of another, so their order does
// not matter.
const std::vector<Keyword>& Keywords() {
    static const std::vector<Keyword> keywords = {
        {cp932::FromUtf8Literal("[パッケージ宣言]").String(), Slot::Package},
        {cp932::FromUtf8Literal("[インポート]").String(), Slot::Imports},
        {cp932::FromUtf8Literal("[クラス説明]").String(), Slot::Description},
        {cp932::FromUtf8Literal("[クラス名]").String(), Slot::Name},
        {cp932::FromUtf8Literal("[メンバ]").String(), Slot::Members},
        {cp932::FromUtf8Literal("[コンストラクタ]").String(), Slot::Constructor},
        {cp932::FromUtf8Literal("[メソッド]").String(), Slot::Methods},
        {"[{]", Slot::Brace},
    };
    return keywords;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The opening brace of a class or constructor head, where the methods put theirs: right here, or
// on a line of its own indented like the head (blanks before the keyword then go, so that no line
// ends in a blank). A keyword that already stands alone on its line just becomes the brace.
void AppendBrace(std::string& out, bool ownLine) {
    if (!ownLine) {
        out += '{';
        return;
    }
    // The line is looked up in the output, not the template, so text already filled in counts as
    // part of the head.
    const std::size_t lineStart =
        out.find_last_of('\n') == std::string::npos ? 0 : out.find_last_of('\n') + 1;
    std::size_t indentEnd = lineStart;
    while (indentEnd < out.size() && IsBlank(out[indentEnd]))
        ++indentEnd;
    if (indentEnd == out.size()) {
        out += '{';
        return;
    }
    const std::string indent = out.substr(lineStart, indentEnd - lineStart);
    // This stops at the latest at the character that ended the indent scan, so `out` cannot run
    // empty. "\tpublic Foo() " becomes "\tpublic Foo()", then a line with "\t{".
    while (IsBlank(out.back()))
        out.pop_back();
    out.append("\r\n").append(indent).append("{");
}

// Goes through the template once and never scans what it inserts, so a description that contains a
// keyword's text keeps it as written. Bracketed text that is no keyword is copied unchanged.
std::string Fill(const GenerationSettings& s, const GeneratedSource& blocks,
                 const std::vector<std::string>& imports, const ClassInfo& info) {
    const std::string_view tmpl = s.ClassTemplate;
    std::string out;
    out.reserve(tmpl.size() + blocks.memMember.size() + blocks.memConstructor.size() +
                blocks.memGetSet.size() + 256);
    for (std::size_t i = 0; i < tmpl.size();) {
        const Keyword* hit = nullptr;
        if (tmpl[i] == '[') {
            for (const Keyword& k : Keywords()) {
                if (tmpl.substr(i, k.text.size()) == k.text) {
                    hit = &k;
                    break;
                }
            }
        }
        if (hit == nullptr) {
            // Moving by whole characters keeps the test for '[' off second bytes: in code page 932
            // the long vowel mark ー is 0x81 0x5B, and 0x5B alone is '['.
            const std::size_t len = cp932::CharLength(tmpl, i);
            out.append(tmpl.substr(i, len));
            i += len;
            continue;
        }
        switch (hit->slot) {
        case Slot::Package:
            // The slot brings its own line ends, so without a package neither the line nor the
            // blank one after it appears. The imports below work the same way.
            if (!info.package.empty())
                out.append("package ").append(info.package).append(";\r\n\r\n");
            break;
        case Slot::Imports:
            for (const std::string& q : imports)
                out.append("import ").append(q).append(";\r\n");
            if (!imports.empty())
                out.append("\r\n");
            break;
        case Slot::Description:
            out.append(info.description);
            break;
        case Slot::Name:
            out.append(info.name);
            break;
        case Slot::Members:
            out.append(blocks.memMember);
            break;
        case Slot::Constructor:
            out.append(blocks.memConstructor);
            break;
        case Slot::Methods:
            out.append(blocks.memGetSet);
            break;
        case Slot::Brace:
            AppendBrace(out, s.Scope == ScopeStyle::BraceOnOwnLine);
            break;
        }
        i += hit->text.size();
    }
    return out;
}

} // namespace

std::string DefaultClassTemplate() {
    // Converted once: every settings save compares the template with it.
    static const std::string kTemplate = cp932::FromUtf8Literal("[パッケージ宣言][インポート]/**\r\n"
                                                                " * <p>[クラス説明]</p>\r\n"
                                                                " */\r\n"
                                                                "public class [クラス名] [{]\r\n"
                                                                "[メンバ]\r\n"
                                                                "\t/**\r\n"
                                                                "\t * <p>コンストラクタ</p>\r\n"
                                                                "\t */\r\n"
                                                                "\tpublic [クラス名]()[{]\r\n"
                                                                "[コンストラクタ]\t}\r\n"
                                                                "\r\n"
                                                                "[メソッド]}\r\n")
                                             .String();
    return kTemplate;
}

// Reports the first problem found, in the order class name, package, description, imports. `name`
// carries the details of a refused name, `subject` the import that clashes.
ClassCheck CheckClassInfo(const ClassInfo& info, const std::vector<std::string>& imports) {
    ClassCheck check;
    if (JavaNameCheck name = CheckClassName(info.name); !name) {
        check.problem = ClassProblem::ClassName;
        check.name = std::move(name);
    } else if (JavaNameCheck package = CheckPackageName(info.package); !package) {
        check.problem = ClassProblem::PackageName;
        check.name = std::move(package);
    } else if (info.description.find_first_of("\r\n") != std::string::npos) {
        check.problem = ClassProblem::DescriptionLineBreak;
    } else if (cp932::FindOnBoundary(info.description, "*/") != std::string_view::npos) {
        // The default template puts the description inside a comment, which these two characters
        // would close early, leaving the rest to be read as Java code.
        check.problem = ClassProblem::DescriptionEndsComment;
    } else {
        // An import of the class's own name clashes with the class declaration itself.
        for (const std::string& q : imports) {
            // For the class Date, "java.util.Date" clashes because the character before the last
            // four is a dot; "x.MyDate" has a y there and passes. The size test comes first so
            // that the index cannot wrap below zero.
            if (q.size() > info.name.size() && q.ends_with(info.name) &&
                q[q.size() - info.name.size() - 1] == '.') {
                check.problem = ClassProblem::NameTakenByImport;
                check.subject = q;
                break;
            }
        }
    }
    return check;
}

ClassSource ComposeClass(const GenerationSettings& settings, const GeneratedSource& blocks,
                         const std::vector<std::string>& imports, const ClassInfo& info) {
    ClassSource result;
    result.check = CheckClassInfo(info, imports);
    if (!result.check)
        return result;
    try {
        result.text = Fill(settings, blocks, imports, info);
        // The text can be filled in completely while the blocks themselves were cut short, so
        // their own flag is passed on.
        result.complete = blocks.complete;
    } catch (const std::bad_alloc&) {
        result.text.clear();
        result.complete = false;
    }
    return result;
}

ClassSource GenerateClass(const GenerationSettings& settings, std::string_view input, const ClassInfo& info) {
    try {
        const GeneratedSource blocks = GenerateSource(settings, input);
        const std::vector<std::string> imports = ImportsFor(UsedDataTypes(settings, input));
        return ComposeClass(settings, blocks, imports, info);
    } catch (const std::bad_alloc&) {
        // Reached when memory runs out while making the blocks or the imports, or in the checks,
        // which ComposeClass runs outside its own try.
        ClassSource result;
        result.complete = false;
        return result;
    }
}

std::string WithLineEnds(std::string_view crLfText, LineEnds ends) {
    if (ends == LineEnds::CrLf)
        return std::string(crLfText);
    std::string out;
    out.reserve(crLfText.size());
    for (std::size_t i = 0; i < crLfText.size(); ++i) {
        // Only a CR directly before an LF is dropped: "a\r\nb\rc" becomes "a\nb\rc". Going byte by
        // byte cannot split a character, since no second byte in code page 932 is a CR or LF.
        if (crLfText[i] == '\r' && i + 1 < crLfText.size() && crLfText[i + 1] == '\n')
            continue;
        out += crLfText[i];
    }
    return out;
}

} // namespace pelmora
