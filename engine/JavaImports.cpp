/*
 * Finds the import declarations for a list of data types by cutting each type text into names and
 * looking each name up in a fixed table. ImportsFor does the cutting, with IsSeparator deciding
 * where a name ends, and passes names without a dot to KnownImport, a binary search over kKnown.
 * Names the table lacks are dropped silently, so primitives, java.lang types and words such as
 * extends need no special handling.
 */
#include "JavaImports.h"

#include <algorithm>
#include <iterator>

#include "Cp932.h"

namespace pelmora {

namespace {

// One table entry: the name as a data type writes it, and the name its import needs.
struct KnownType {
    std::string_view simple, qualified;
};

// Sorted by simple name for the binary search. Where two packages share a simple name, the one
// beans use is listed: Date is java.util.Date (java.sql.Date is written in full when meant).
constexpr KnownType kKnown[] = {
    {"ArrayDeque", "java.util.ArrayDeque"},
    {"ArrayList", "java.util.ArrayList"},
    {"BigDecimal", "java.math.BigDecimal"},
    {"BigInteger", "java.math.BigInteger"},
    {"BitSet", "java.util.BitSet"},
    {"Blob", "java.sql.Blob"},
    {"Calendar", "java.util.Calendar"},
    {"Clob", "java.sql.Clob"},
    {"Collection", "java.util.Collection"},
    {"Currency", "java.util.Currency"},
    {"Date", "java.util.Date"},
    {"DayOfWeek", "java.time.DayOfWeek"},
    {"Deque", "java.util.Deque"},
    {"Duration", "java.time.Duration"},
    {"File", "java.io.File"},
    {"GregorianCalendar", "java.util.GregorianCalendar"},
    {"HashMap", "java.util.HashMap"},
    {"HashSet", "java.util.HashSet"},
    {"Hashtable", "java.util.Hashtable"},
    {"Instant", "java.time.Instant"},
    {"LinkedHashMap", "java.util.LinkedHashMap"},
    {"LinkedHashSet", "java.util.LinkedHashSet"},
    {"LinkedList", "java.util.LinkedList"},
    {"List", "java.util.List"},
    {"LocalDate", "java.time.LocalDate"},
    {"LocalDateTime", "java.time.LocalDateTime"},
    {"LocalTime", "java.time.LocalTime"},
    {"Locale", "java.util.Locale"},
    {"Map", "java.util.Map"},
    {"Month", "java.time.Month"},
    {"MonthDay", "java.time.MonthDay"},
    {"OffsetDateTime", "java.time.OffsetDateTime"},
    {"OffsetTime", "java.time.OffsetTime"},
    {"Optional", "java.util.Optional"},
    {"Path", "java.nio.file.Path"},
    {"Period", "java.time.Period"},
    {"Properties", "java.util.Properties"},
    {"Queue", "java.util.Queue"},
    {"Set", "java.util.Set"},
    {"SortedMap", "java.util.SortedMap"},
    {"SortedSet", "java.util.SortedSet"},
    {"Stack", "java.util.Stack"},
    {"Time", "java.sql.Time"},
    {"TimeZone", "java.util.TimeZone"},
    {"Timestamp", "java.sql.Timestamp"},
    {"TreeMap", "java.util.TreeMap"},
    {"TreeSet", "java.util.TreeSet"},
    {"URI", "java.net.URI"},
    {"URL", "java.net.URL"},
    {"UUID", "java.util.UUID"},
    {"Vector", "java.util.Vector"},
    {"Year", "java.time.Year"},
    {"YearMonth", "java.time.YearMonth"},
    {"ZoneId", "java.time.ZoneId"},
    {"ZoneOffset", "java.time.ZoneOffset"},
    {"ZonedDateTime", "java.time.ZonedDateTime"},
};

// The comparison is by byte, so capitals sort before small letters: LocalTime stands before Locale
// because T is less than e. Equal neighbours fail too, since each name must be strictly less than
// the next.
constexpr bool SortedBySimpleName() {
    for (std::size_t i = 1; i < std::size(kKnown); ++i)
        if (!(kKnown[i - 1].simple < kKnown[i].simple))
            return false;
    return true;
}
// Checked while compiling, because a misplaced entry would make the binary search miss names
// without any error at run time.
static_assert(SortedBySimpleName(), "kKnown must stay sorted by simple name, without duplicates");

// ASCII punctuation of generics, arrays, wildcards and annotations, and blanks: what ends a name.
// The scan steps over whole characters, so a trail byte that looks like '@' or '[' never counts.
bool IsSeparator(unsigned char c) {
    // The dot is not listed, so java.util.Date stays one name and ImportsFor can tell that it is
    // already qualified.
    switch (c) {
    case '<':
    case '>':
    case ',':
    case '[':
    case ']':
    case '?':
    case '&':
    case '@':
    case '(':
    case ')':
    case ' ':
    case '\t':
        return true;
    default:
        return false;
    }
}

} // namespace

std::string_view KnownImport(std::string_view simpleName) {
    const auto it = std::lower_bound(std::begin(kKnown), std::end(kKnown), simpleName,
                                     [](const KnownType& k, std::string_view n) { return k.simple < n; });
    // The search gives the first entry not less than the name, which need not be equal: Dates
    // lands on DayOfWeek, and int, sorting after every capital, lands on the end. The end must be
    // ruled out before the entry is read.
    if (it == std::end(kKnown) || it->simple != simpleName)
        return {};
    // The view refers to a string literal, so it stays valid for the whole run.
    return it->qualified;
}

// Map<String, List<Date>> is cut into Map, String, List and Date. String is not in the table, so
// the result is java.util.Date, java.util.List and java.util.Map.
std::vector<std::string> ImportsFor(const std::vector<std::string>& types) {
    std::vector<std::string> imports;
    for (const std::string& type : types) {
        std::size_t i = 0;
        while (i < type.size()) {
            if (IsSeparator(static_cast<unsigned char>(type[i]))) {
                ++i;
                continue;
            }
            std::size_t end = i;
            // The byte at i is no separator, so the name holds at least one character. Stepping by
            // character length keeps a double-byte character whole.
            while (end < type.size() && !IsSeparator(static_cast<unsigned char>(type[end])))
                end += cp932::CharLength(type, end);
            const std::string_view name = std::string_view(type).substr(i, end - i);
            if (name.find('.') == std::string_view::npos)
                if (const std::string_view q = KnownImport(name); !q.empty())
                    imports.emplace_back(q);
            i = end;
        }
    }
    // Sorting brings equal imports together, which std::unique needs because it drops only
    // adjacent duplicates.
    std::sort(imports.begin(), imports.end());
    imports.erase(std::unique(imports.begin(), imports.end()), imports.end());
    return imports;
}

} // namespace pelmora
