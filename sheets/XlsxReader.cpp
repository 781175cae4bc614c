// .xlsx and .xlsm: the workbook part, its relationships, shared strings, styles and worksheets.
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "Container.h"
#include "NumberFormat.h"
#include "Utf8.h"

namespace pelmora::sheets {
namespace {

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Text in these files writes characters XML cannot carry as "_xHHHH_" (a CR in a cell is "_x000D_"),
// and a literal "_x" that would look like one as "_x005F_x".
std::string DecodeEscapes(std::string_view s) {
    // Text without "_x" can hold no escape and skips the scan.
    if (s.find("_x") == std::string_view::npos)
        return std::string(s);
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // An escape takes seven characters, i to i + 6, so the bound is tested before the closing
        // underscore is read.
        if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_') {
            int value = 0;
            bool ok = true;
            // A bad digit gives -1 and spoils value, but ok turns false at the same time, so the
            // loop ends and value is not used.
            for (std::size_t k = 2; k < 6 && ok; ++k) {
                const int h = hex(s[i + k]);
                ok = h >= 0;
                value = value * 16 + h;
            }
            if (ok) {
                AppendUtf8(out, static_cast<char32_t>(value));
                // Together with the loop's own step this passes all seven characters. Decoded
                // output is not scanned again: in "_x005F_x000D_" the first seven characters
                // become "_", and the rest is copied, giving the literal text "_x000D_".
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// The folder of a part ("xl/" for "xl/workbook.xml") and a relationship target resolved against it.
std::string Folder(std::string_view part) {
    const std::size_t slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

std::string Resolve(std::string_view folder, std::string_view target) {
    // A target with a leading slash counts from the root of the package, so the folder is left
    // out.
    std::string path = !target.empty() && target[0] == '/' ? std::string(target.substr(1))
                                                           : std::string(folder) + std::string(target);
    // Fold "a/../b" and "./".
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The last piece has no slash after it; find then gives npos, min turns that into the path's
    // length, and start moves past the end. "xl/worksheets/../styles.xml" collects xl and
    // worksheets, drops worksheets at "..", and ends as "xl/styles.xml".
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string piece = path.substr(start, slash - start);
        if (piece == "..") {
            // A ".." with nothing left to drop is ignored, so the result stays inside the package.
            if (!parts.empty())
                parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        start = slash + 1;
    }
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

struct Relationship {
    std::string id, type, target;
};

// Collects the targets of one .rels part. ByType searches them by type, and ReadXlsx matches
// sheets to them by id.
class RelationshipsHandler : public XmlHandler {
  public:
    std::vector<Relationship> list;
    void Start(std::string_view name, const char** a) override {
        if (name != "Relationship")
            return;
        const char* id = Attribute(a, "Id");
        const char* type = Attribute(a, "Type");
        const char* target = Attribute(a, "Target");
        const char* mode = Attribute(a, "TargetMode");
        // External targets are not parts of the zip and are dropped. A missing Id or Type is kept
        // as an empty string, since the target may still be found through the other one.
        if (target && !(mode && std::string_view(mode) == "External"))
            list.push_back({id ? id : "", type ? type : "", target});
    }
    void End(std::string_view) override {}
    void Text(std::string_view) override {}
};

// Keeps the sheets in the order the workbook lists them. ReadXlsx relies on that order both for
// the order of book.sheets and for the fallback part names.
class WorkbookHandler : public XmlHandler {
  public:
    struct Entry {
        // relationship holds the id that is looked up among the Relationship entries of the
        // workbook part.
        std::string name, relationship;
    };
    std::vector<Entry> sheets;
    bool date1904 = false;
    void Start(std::string_view name, const char** a) override {
        if (name == "sheet") {
            const char* sheetName = Attribute(a, "name");
            const char* id = Attribute(a, "id");
            sheets.push_back({sheetName ? sheetName : "", id ? id : ""});
        } else if (name == "workbookPr") {
            const char* d = Attribute(a, "date1904");
            date1904 = d && (std::string_view(d) == "1" || std::string_view(d) == "true");
        }
    }
    void End(std::string_view) override {}
    void Text(std::string_view) override {}
};

// The text of <t> elements, skipping phonetic guides (<rPh>: the furigana Japanese spreadsheets keep
// beside a cell's text, which a copy never shows).
class RichText {
  public:
    void Start(std::string_view name) {
        // While the count is above zero, a <t> does not switch inText_ on, so the guide's text is
        // dropped but the <t> elements around it are kept.
        if (name == "rPh" || name == "phoneticPr")
            ++phonetic_;
        else if (name == "t" && phonetic_ == 0)
            inText_ = true;
    }
    void End(std::string_view name) {
        if (name == "rPh" || name == "phoneticPr")
            --phonetic_;
        else if (name == "t")
            inText_ = false;
    }
    void Text(std::string_view text) {
        if (inText_)
            text_ += text;
    }
    std::string Take() {
        // Escapes are decoded only once the string is whole, because the parser may deliver text
        // in pieces and split an escape between two of them. Runs of formatted text have been
        // joined by then too.
        std::string out = DecodeEscapes(text_);
        text_.clear();
        return out;
    }

  private:
    int phonetic_ = 0;
    bool inText_ = false;
    std::string text_;
};

// Puts one string in the pool for each <si>, in file order. A worksheet's index n is later read as
// pool id sharedBase + n, so nothing else may be added to the pool while this part is parsed.
class SharedStringsHandler : public XmlHandler {
  public:
    SharedStringsHandler(TextPool& pool, std::uint64_t maxStrings) : pool_(pool), maxStrings_(maxStrings) {}
    std::uint32_t count = 0;
    void Start(std::string_view name, const char** a) override {
        if (name == "sst") {
            // Reserve what the part announces, within reason: a lying count must not allocate much.
            const char* unique = Attribute(a, "uniqueCount");
            std::uint32_t n = 0;
            // A uniqueCount of 4000000000 reserves room for only 1048576 more strings. If the
            // number cannot be read, nothing is reserved and the pool grows as strings arrive.
            if (unique && std::from_chars(unique, unique + std::strlen(unique), n).ec == std::errc())
                pool_.Reserve(pool_.Size() + std::min<std::uint32_t>(n, 1u << 20));
        } else if (name == "si") {
            inItem_ = true;
        } else if (inItem_) {
            text_.Start(name);
        }
    }
    void End(std::string_view name) override {
        if (name == "si") {
            inItem_ = false;
            // The count is raised before the test, so exactly maxStrings_ strings are accepted and
            // the next one fails.
            if (++count > maxStrings_) {
                Fail({ErrorKind::TooLarge,
                      "the shared strings pass the limit of " + std::to_string(maxStrings_) + " strings"});
                return;
            }
            // Empty strings are added as well; leaving one out would shift the index of every
            // string after it.
            pool_.Add(text_.Take());
        } else if (inItem_) {
            text_.End(name);
        }
    }
    void Text(std::string_view text) override {
        if (inItem_)
            text_.Text(text);
    }

  private:
    TextPool& pool_;
    std::uint64_t maxStrings_;
    bool inItem_ = false;
    RichText text_;
};

// Gathers the two halves of a number format: the codes the workbook defines by id, and the id each
// cell style uses. ReadXlsx joins them into Context::formatOfStyle.
class StylesHandler : public XmlHandler {
  public:
    std::map<int, std::string> customFormats;
    std::vector<int> cellFormats; // number format id of each cell style (xf), by index
    void Start(std::string_view name, const char** a) override {
        if (name == "numFmt") {
            const char* id = Attribute(a, "numFmtId");
            const char* code = Attribute(a, "formatCode");
            if (id && code)
                customFormats[std::atoi(id)] = code;
        } else if (name == "cellXfs") {
            // <xf> elements also occur in cellStyleXfs, but a cell's style number counts only
            // those inside cellXfs. Without this flag the indexes would be off.
            inCellXfs_ = true;
        } else if (name == "xf" && inCellXfs_) {
            const char* id = Attribute(a, "numFmtId");
            // A style without a format id still takes a place, with id 0, to keep later indexes in
            // step.
            cellFormats.push_back(id ? std::atoi(id) : 0);
        }
    }
    void End(std::string_view name) override {
        if (name == "cellXfs")
            inCellXfs_ = false;
    }
    void Text(std::string_view) override {}

  private:
    bool inCellXfs_ = false;
};

// What the worksheets of one workbook share. ReadXlsx fills it from the strings and styles before
// the first sheet is parsed, and cells keeps counting from sheet to sheet because the limit is for
// the workbook.
struct Context {
    TextPool* pool = nullptr;
    // Pool id of shared string 0.
    std::uint32_t sharedBase = 0;
    std::uint32_t sharedCount = 0;
    std::vector<std::string> formatOfStyle; // format code by cell style index
    bool date1904 = false;
    std::uint64_t maxCells = 0;
    std::uint64_t cells = 0;
};

// Turns the events of one worksheet into cells and merged areas. <row> and <c> set the position,
// <v> and <is> collect the content, and the end of <c> hands it to FinishCell. One handler serves
// one sheet, as the position carries on from cell to cell.
class WorksheetHandler : public XmlHandler {
  public:
    WorksheetHandler(Sheet& sheet, Context& context) : sheet_(sheet), context_(context) {}

    void Start(std::string_view name, const char** a) override {
        // Inside a cell only the value and the inline string count. Other children, such as the
        // formula in <f>, are passed over, and the return keeps them from being taken for rows or
        // cells.
        if (inCell_) {
            if (name == "v") {
                inValue_ = true;
            } else if (name == "is") {
                inInline_ = true;
                hasInline_ = true;
            } else if (inInline_) {
                inline_.Start(name);
            }
            return;
        }
        if (name == "row") {
            const char* r = Attribute(a, "r");
            std::int64_t number = 0;
            // Row numbers in the file start at 1. A missing, unreadable or zero number means the
            // row after the last one; as row_ starts at -1, a first row without a number becomes
            // row 0.
            if (r && std::from_chars(r, r + std::strlen(r), number).ec == std::errc() && number >= 1)
                row_ = number - 1;
            else
                ++row_;
            // Set to one before the first column, so a leading cell without a reference lands in
            // column 0.
            column_ = -1;
        } else if (name == "c") {
            inCell_ = true;
            hasInline_ = false;
            value_.clear();
            const char* r = Attribute(a, "r");
            std::uint32_t row = 0, column = 0;
            // The cell's own reference wins over the row element. After "C5" (row 4, column 2), a
            // cell without a reference becomes D5.
            if (r && ParseCellReference(r, row, column)) {
                row_ = row;
                column_ = column;
            } else {
                // Streaming writers leave the reference out: the cell follows the one before it.
                if (row_ < 0)
                    row_ = 0;
                ++column_;
            }
            const char* t = Attribute(a, "t");
            // A cell without a type is a number, and one without a style uses style 0.
            type_ = t ? t : "n";
            const char* s = Attribute(a, "s");
            style_ = s ? std::atoi(s) : 0;
        } else if (name == "mergeCell") {
            const char* ref = Attribute(a, "ref");
            const std::optional<Range> range = ref ? ParseRange(ref) : std::nullopt;
            // Only merges with both corners given are kept; areas written as whole rows or whole
            // columns are left out.
            if (range && !range->wholeRows && !range->wholeColumns)
                sheet_.AddMerge(range->area);
        }
    }

    void End(std::string_view name) override {
        if (!inCell_)
            return;
        if (name == "v") {
            inValue_ = false;
        } else if (name == "is") {
            inInline_ = false;
        } else if (name == "c") {
            // The cell is finished here and not at the end of <v>, because an inline string has no
            // <v> and a cell may have no content at all.
            inCell_ = false;
            FinishCell();
        } else if (inInline_) {
            inline_.End(name);
        }
    }

    void Text(std::string_view text) override {
        // Appended, not assigned, since one value may arrive in several pieces.
        if (inValue_)
            value_ += text;
        else if (inInline_)
            inline_.Text(text);
    }

  private:
    void FinishCell() {
        // The position is tested while still 64-bit, before it is narrowed below. Row 1048576
        // counted from 0 is the first one refused. Even a cell without a value fails here, as its
        // content has not been looked at yet.
        if (row_ >= static_cast<std::int64_t>(kMaxRows) ||
            column_ >= static_cast<std::int64_t>(kMaxColumns)) {
            Fail({ErrorKind::Corrupt, "sheet " + sheet_.Name() + " has a cell beyond XFD1048576"});
            return;
        }
        const auto row = static_cast<std::uint32_t>(row_);
        const auto column = static_cast<std::uint32_t>(column_);
        std::optional<std::uint32_t> text;
        // For this type the value is an index into the shared strings and not the text itself.
        if (type_ == "s") {
            std::uint32_t index = 0;
            const std::string_view v = Trimmed(value_);
            if (v.empty())
                return;
            // Without a shared strings part sharedCount is 0, so any index is refused. The check
            // keeps the pool lookup below from reading past the end. The message counts rows from
            // 1: row 4, column 1 is reported as B5.
            if (std::from_chars(v.data(), v.data() + v.size(), index).ec != std::errc() ||
                index >= context_.sharedCount) {
                Fail({ErrorKind::Corrupt, "sheet " + sheet_.Name() + " cell " + ColumnName(column) +
                                              std::to_string(row + 1) + " refers to shared string " +
                                              std::string(v) + ", which does not exist"});
                return;
            }
            // The cell points at the string already in the pool, so a text used by many cells is
            // not added again.
            text = context_.sharedBase + index;
        } else if (type_ == "inlineStr" || hasInline_) {
            // An <is> element is accepted under other types too, except "s", which is handled
            // above.
            text = Add(inline_.Take());
        } else if (type_ == "str" || type_ == "e" || type_ == "d") {
            // Formula strings, error codes and ISO dates already hold their text and are shown as
            // written, without the cell's number format.
            text = Add(DecodeEscapes(value_));
        } else if (type_ == "b") {
            const std::string_view v = Trimmed(value_);
            if (v.empty())
                return;
            text = Add(v == "1" || v == "true" ? "TRUE" : "FALSE");
        } else {
            // Numbers, and also types not named above.
            const std::string_view v = Trimmed(value_);
            if (v.empty())
                return;
            double number = 0;
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), number);
            // from_chars stops at the first character it cannot use, so the end is compared as
            // well: "12abc" would otherwise pass as 12.
            if (ec != std::errc() || end != v.data() + v.size()) {
                text = Add(v); // not a number after all: shown as written
            } else {
                // The style number comes from the file and may be negative or too large; such
                // cells are shown under General instead of indexing outside the list.
                const bool styled =
                    style_ >= 0 && static_cast<std::size_t>(style_) < context_.formatOfStyle.size();
                text = Add(styled ? FormatNumber(number, context_.formatOfStyle[style_], context_.date1904)
                                  : FormatGeneral(number));
            }
        }
        // A shared or inline string can be empty. Such a cell is not stored, so it does not count
        // towards the limit or the used area.
        if (!text || context_.pool->Get(*text).empty())
            return;
        if (++context_.cells > context_.maxCells) {
            Fail({ErrorKind::TooLarge, "the workbook passes the limit of " +
                                           std::to_string(context_.maxCells) + " non-empty cells"});
            return;
        }
        sheet_.AddCell(row, column, *text);
    }

    std::uint32_t Add(std::string_view text) { return context_.pool->Add(text); }

    // Spaces or line breaks around a value would make from_chars fail or leave characters unread.
    // The result is a view into the argument and lives only as long as that does.
    static std::string_view Trimmed(std::string_view s) {
        while (!s.empty() &&
               (s.front() == ' ' || s.front() == '\n' || s.front() == '\r' || s.front() == '\t'))
            s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r' || s.back() == '\t'))
            s.remove_suffix(1);
        return s;
    }

    Sheet& sheet_;
    Context& context_;
    // Position of the latest cell, counted from 0, with -1 for none yet. Signed and 64-bit, so
    // that -1 and row numbers beyond the sheet can be held until FinishCell checks them.
    std::int64_t row_ = -1;
    std::int64_t column_ = -1;
    bool inCell_ = false, inValue_ = false, inInline_ = false, hasInline_ = false;
    std::string type_;
    int style_ = 0;
    std::string value_;
    RichText inline_;
};

// A package without this part is no error: out is left empty, and ReadXlsx goes on with the usual
// part names.
Error ReadRelationships(ZipArchive& zip, std::string_view part, std::vector<Relationship>& out) {
    out.clear();
    if (!zip.Has(part))
        return {};
    RelationshipsHandler handler;
    Error e = ParseXmlPart(zip, part, handler);
    out = std::move(handler.list);
    return e;
}

// Only the end of the type is compared, because the URL before it differs between the transitional
// and strict forms of the format. The first match wins. The pointer goes into list and is valid
// only until list changes.
const Relationship* ByType(const std::vector<Relationship>& list, std::string_view suffix) {
    for (const Relationship& r : list)
        if (EndsWith(r.type, suffix))
            return &r;
    return nullptr;
}

} // namespace

// Follows the package from its root relationships to the workbook part, then to the parts that one
// names. Strings and styles have to be read before the sheets, since FinishCell resolves each cell
// at once. On an error the book may already hold some sheets and strings.
Error ReadXlsx(ZipArchive& zip, Workbook& book, const Limits& limits) {
    std::vector<Relationship> rels;
    if (Error e = ReadRelationships(zip, "_rels/.rels", rels))
        return e;
    const Relationship* office = ByType(rels, "/officeDocument");
    // The target is copied out at once, as office points into rels, which is refilled further
    // down.
    const std::string workbookPart = office ? Resolve("", office->target) : "xl/workbook.xml";
    if (!zip.Has(workbookPart))
        return {ErrorKind::NotSpreadsheet,
                "not a spreadsheet: the package has no workbook part (" + workbookPart + ")"};

    WorkbookHandler workbook;
    if (Error e = ParseXmlPart(zip, workbookPart, workbook))
        return e;
    const std::string folder = Folder(workbookPart);
    // For "xl/workbook.xml" the folder is "xl/", which gives "xl/_rels/workbook.xml.rels".
    const std::string relsPart = folder + "_rels/" + workbookPart.substr(folder.size()) + ".rels";
    if (Error e = ReadRelationships(zip, relsPart, rels))
        return e;
    // Finds a part by its relationship, or by its usual name beside the workbook part. It sees
    // rels by reference and so uses the workbook's relationships, not those of the package root.
    auto part = [&](std::string_view type, std::string_view fallback) {
        const Relationship* r = ByType(rels, type);
        return r ? Resolve(folder, r->target) : folder + std::string(fallback);
    };

    Context context;
    context.pool = &book.pool;
    context.date1904 = workbook.date1904;
    context.maxCells = limits.maxCells;
    // Taken before the strings are parsed, so that it is the id the first of them gets.
    context.sharedBase = static_cast<std::uint32_t>(book.pool.Size());
    const std::string sharedPart = part("/sharedStrings", "sharedStrings.xml");
    if (zip.Has(sharedPart)) {
        // The cap on cells also serves as the cap on shared strings.
        SharedStringsHandler shared(book.pool, limits.maxCells);
        if (Error e = ParseXmlPart(zip, sharedPart, shared))
            return e;
        context.sharedCount = shared.count;
    }
    const std::string stylesPart = part("/styles", "styles.xml");
    if (zip.Has(stylesPart)) {
        StylesHandler styles;
        if (Error e = ParseXmlPart(zip, stylesPart, styles))
            return e;
        for (int id : styles.cellFormats) {
            // A code defined in the workbook goes before the built-in one of the same id. One
            // entry is pushed for each style, so a cell's style number can index the list
            // directly.
            const auto custom = styles.customFormats.find(id);
            context.formatOfStyle.push_back(
                custom != styles.customFormats.end() ? custom->second : std::string(BuiltinNumberFormat(id)));
        }
    }

    for (std::size_t i = 0; i < workbook.sheets.size(); ++i) {
        const WorkbookHandler::Entry& entry = workbook.sheets[i];
        std::string sheetPart;
        for (const Relationship& r : rels)
            if (r.id == entry.relationship)
                sheetPart = Resolve(folder, r.target);
        // With no matching relationship the part is guessed from the sheet's place in the list:
        // the third sheet, i = 2, gives "xl/worksheets/sheet3.xml".
        if (sheetPart.empty())
            sheetPart = folder + "worksheets/sheet" + std::to_string(i + 1) + ".xml";
        // The sheet is added even when its part is absent. It then stays empty, and the sheets
        // after it keep their numbers.
        Sheet& sheet = book.AddSheet(entry.name);
        if (zip.Has(sheetPart)) {
            WorksheetHandler handler(sheet, context);
            if (Error e = ParseXmlPart(zip, sheetPart, handler))
                return e;
        }
        // Has to follow the last AddCell and AddMerge, as it sorts the cells and works out the
        // used area.
        sheet.Finish();
    }
    if (book.sheets.empty())
        return {ErrorKind::Corrupt, "the workbook lists no sheets"};
    return {};
}

} // namespace pelmora::sheets
