/*
 * Opens a zip archive held in memory, inflates its parts piece by piece under size and ratio caps,
 * and parses XML parts while they inflate. In ParseXmlPart, Stream hands each piece to
 * XmlParser::Feed, Expat calls the static-style callbacks, and these pass local names and text on
 * to the XmlHandler. Failures of the zip library, of Expat and of the handler all come out as one
 * Error, and an empty Error means success. The archive counts inflated bytes across its reads, so
 * all parts share one budget.
 */
#include "Container.h"

#include <expat.h>
#include <zip.h>

#include <cstring>
#include <vector>

#include "LoadOnUse.h"

namespace pelmora::sheets {
namespace {

constexpr std::uint64_t kRatioGrace = 1u << 20; // small parts may compress as well as they like

// Whole mebibytes are written as such, other sizes exactly: 3145728 gives "3 MiB", 1500000 gives
// "1500000 bytes".
std::string Size(std::uint64_t bytes) {
    if (bytes % (1u << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// Sorts a libzip code into the kinds callers tell apart: encrypted, out of memory, and corrupt for
// the rest.
Error ZipError(int code, std::string_view what) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // Copied into a string at once, because the text belongs to `error` and goes with
    // zip_error_fini.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP)
        return {ErrorKind::Encrypted, std::string(what) + " is encrypted (password protected): " + text};
    if (code == ZIP_ER_MEMORY)
        return {ErrorKind::TooLarge, std::string(what) + ": out of memory"};
    return {ErrorKind::Corrupt, "corrupt or truncated zip archive: " + std::string(what) + ": " + text};
}

} // namespace

std::unique_ptr<ZipArchive> ZipArchive::Open(std::string_view bytes, const Limits& limits, Error* error) {
    if (!LoadZipLibrary(error))
        return nullptr;
    zip_error_t zerror;
    zip_error_init(&zerror);
    // The 0 tells libzip not to free the buffer; it reads from the caller's memory without taking
    // it over.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zerror);
    // ZIP_CHECKCONS adds stricter consistency checks on the archive, so some damage shows here and
    // not in the middle of a part.
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zerror) : nullptr;
    if (!zip) {
        const int code = zip_error_code_zip(&zerror);
        zip_error_fini(&zerror);
        // An open archive owns its source, but after a failed open it is still ours to free. When
        // creating the source was what failed, this is a null pointer, which libzip accepts.
        zip_source_free(source);
        *error = ZipError(code, "the archive");
        return nullptr;
    }
    zip_error_fini(&zerror);
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<ZipArchive>(new ZipArchive(zip, limits));
}

ZipArchive::~ZipArchive() {
    // Closes without writing anything back, and releases the source along with the archive.
    zip_discard(zip_);
}

// Gives the entry's index, or -1 when there is none. The name is copied because libzip needs a
// terminating zero, which a string_view does not promise.
std::int64_t ZipArchive::Locate(std::string_view name) const {
    // Some writers differ in the case of part names; the packaging conventions say case does not count.
    return zip_name_locate(zip_, std::string(name).c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_RAW);
}

bool ZipArchive::Has(std::string_view name) const {
    return Locate(name) >= 0;
}

bool ZipArchive::AnyEncrypted() const {
    const zip_int64_t n = zip_get_num_entries(zip_, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        // Fields of `st` count only when their bit in `valid` is set. An entry that cannot be
        // examined is passed over here.
        if (zip_stat_index(zip_, static_cast<zip_uint64_t>(i), 0, &st) == 0 &&
            (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return true;
    }
    return false;
}

// An empty Error means the part was read to its end or `sink` asked to stop; a caller that stops
// early must remember why. Each piece passes both caps before `sink` sees it.
Error ZipArchive::Stream(std::string_view name, const std::function<bool(std::string_view)>& sink) {
    const std::int64_t index = Locate(name);
    if (index < 0)
        return {ErrorKind::Corrupt, "the part " + std::string(name) + " is missing"};
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) != 0)
        return ZipError(zip_error_code_zip(zip_get_error(zip_)), name);
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        return {ErrorKind::Encrypted, "the workbook is encrypted (password protected): " + std::string(name)};
    const std::uint64_t compressed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;

    zip_file_t* file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
    if (!file)
        return ZipError(zip_error_code_zip(zip_get_error(zip_)), name);
    // The sizes in the archive's directory can lie: the caps count the bytes actually inflated.
    std::vector<char> buffer(64 * 1024);
    std::uint64_t done = 0;
    Error result;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
        // libzip compares the checksum when it reaches the end of the data, so a damaged part may
        // fail only after all its pieces have been handed out. Stopping early skips that
        // comparison.
        if (n < 0) {
            result = ZipError(zip_error_code_zip(zip_file_get_error(file)), name);
            break;
        }
        if (n == 0)
            break;
        done += static_cast<std::uint64_t>(n);
        // Never reset: reading the same part twice counts twice. Exactly the limit still passes.
        total_ += static_cast<std::uint64_t>(n);
        if (total_ > limits_.maxUncompressedBytes) {
            result = {ErrorKind::TooLarge, "zip bomb guard: the workbook expands past the limit of " +
                                               Size(limits_.maxUncompressedBytes) +
                                               " of uncompressed data (at " + std::string(name) + ")"};
            break;
        }
        // Whole-number division, so the ratio must reach the limit plus one: with a limit of 100
        // and 20000 compressed bytes, the guard trips at 2020000 bytes. An unknown or zero
        // compressed size counts as 1, which avoids dividing by zero.
        if (done > kRatioGrace &&
            done / std::max<std::uint64_t>(compressed, 1) > limits_.maxCompressionRatio) {
            result = {ErrorKind::TooLarge,
                      "zip bomb guard: " + std::string(name) + " expands more than the limit of " +
                          std::to_string(limits_.maxCompressionRatio) + " times its compressed size"};
            break;
        }
        if (!sink(std::string_view(buffer.data(), static_cast<std::size_t>(n))))
            break;
    }
    zip_fclose(file);
    return result;
}

Error ZipArchive::ReadAll(std::string_view name, std::string& out, std::size_t maxBytes) {
    out.clear();
    bool tooLong = false;
    Error e = Stream(name, [&](std::string_view piece) {
        // Tested before appending, so `out` never grows past `maxBytes`. After a refusal it still
        // holds the pieces that fitted.
        if (out.size() + piece.size() > maxBytes) {
            tooLong = true;
            return false;
        }
        out.append(piece);
        return true;
    });
    // A zip error from Stream goes first; the length is reported only when the read itself went
    // well.
    if (!e && tooLong)
        e = {ErrorKind::Corrupt, "the part " + std::string(name) + " is longer than any such part can be"};
    return e;
}

// ---- XML ----

namespace {

// The handlers want local names: "table:table-cell" and "x:c" are "table-cell" and "c". Expat's own
// namespace processing would resolve every prefix to its namespace name first, which costs a fifth of
// the parse and tells the readers nothing they use.
std::string_view LocalName(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(name);
}

// What the callbacks reach through Expat's user data pointer. `doctype` records why the parse was
// stopped, since Expat itself only reports an abort.
struct ParseState {
    XML_Parser parser;
    XmlHandler* handler;
    bool doctype = false;
};

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* state = static_cast<ParseState*>(data);
    state->handler->Start(LocalName(name), attributes);
    // Stopping makes XML_Parse return an error, which leads Feed to SetError. Expat may still
    // deliver the end of an empty element after this, so a handler can get one more call once it
    // has failed.
    if (state->handler->Failure())
        XML_StopParser(state->parser, XML_FALSE);
}

void XMLCALL OnEnd(void* data, const XML_Char* name) {
    auto* state = static_cast<ParseState*>(data);
    state->handler->End(LocalName(name));
    if (state->handler->Failure())
        XML_StopParser(state->parser, XML_FALSE);
}

// Expat may split one run of text over several calls, so a handler has to gather the pieces until
// the element ends. The text has no terminating zero; only `length` bounds it.
void XMLCALL OnText(void* data, const XML_Char* text, int length) {
    auto* state = static_cast<ParseState*>(data);
    state->handler->Text(std::string_view(text, static_cast<std::size_t>(length)));
    if (state->handler->Failure())
        XML_StopParser(state->parser, XML_FALSE);
}

void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* state = static_cast<ParseState*>(data);
    state->doctype = true;
    XML_StopParser(state->parser, XML_FALSE);
}

class XmlParser {
  public:
    XmlParser(std::string_view part, XmlHandler& handler) : part_(part) {
        parser_ = XML_ParserCreate(nullptr);
        state_ = {parser_, &handler};
        if (parser_) {
            // Expat keeps the address of `state_`, so the object must stay where it is; this is
            // why copying is deleted.
            XML_SetUserData(parser_, &state_);
            XML_SetElementHandler(parser_, OnStart, OnEnd);
            XML_SetCharacterDataHandler(parser_, OnText);
            XML_SetStartDoctypeDeclHandler(parser_, OnDoctype);
        }
    }
    ~XmlParser() {
        if (parser_)
            XML_ParserFree(parser_);
    }
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    // False once the parse has stopped; error() then says why.
    bool Feed(std::string_view bytes, bool last) {
        if (!parser_) {
            error_ = {ErrorKind::TooLarge, "out of memory for the XML parser"};
            return false;
        }
        // The first error stays: later pieces are turned away without reaching Expat.
        if (error_)
            return false;
        // Expat takes int lengths: big pieces go in slices.
        do {
            const std::size_t n = std::min<std::size_t>(bytes.size(), 1 << 20);
            // Only the slice that empties `bytes` may be final: 2.5 MiB goes in as 1, 1 and 0.5
            // MiB, and just the third ends the document. The loop runs once even for no bytes, so
            // an empty last call still tells Expat that the input is over.
            const bool final = last && n == bytes.size();
            if (XML_Parse(parser_, bytes.data(), static_cast<int>(n), final) != XML_STATUS_OK) {
                SetError();
                return false;
            }
            bytes.remove_prefix(n);
        } while (!bytes.empty());
        return true;
    }
    const Error& error() const { return error_; }

  private:
    void SetError() {
        // Asked first, because a stop by the handler also looks like an Expat error, and the
        // handler's own reason says more.
        if (state_.handler->Failure()) {
            error_ = state_.handler->Failure();
            return;
        }
        // Expat counts lines from 1 but columns from 0, hence the 1 added to the column.
        const std::string where = std::string(part_) + " line " +
                                  std::to_string(XML_GetCurrentLineNumber(parser_)) + " column " +
                                  std::to_string(XML_GetCurrentColumnNumber(parser_) + 1);
        if (state_.doctype) {
            error_ = {ErrorKind::MalformedXml, "malformed XML in " + where +
                                                   ": a document type declaration, which no spreadsheet has"};
            return;
        }
        error_ = {ErrorKind::MalformedXml,
                  "malformed XML in " + where + ": " + XML_ErrorString(XML_GetErrorCode(parser_))};
    }

    std::string_view part_;
    XML_Parser parser_;
    ParseState state_{};
    Error error_;
};

} // namespace

// `attributes` alternates names and values and ends with a null pointer. Prefixes are ignored, so
// "r:id" is found as "id", and the first match wins. The value belongs to Expat and lasts only for
// the duration of the callback.
const char* XmlHandler::Attribute(const char** attributes, std::string_view name) {
    for (std::size_t i = 0; attributes[i]; i += 2)
        if (LocalName(attributes[i]) == name)
            return attributes[i + 1];
    return nullptr;
}

Error ParseXmlPart(ZipArchive& zip, std::string_view part, XmlHandler& handler) {
    XmlParser parser(part, handler);
    // Damaged compressed data usually inflates to garbage that the parser rejects before the zip
    // checksum at the part's end could: read on to the end, so that damage is called damage.
    bool stopped = false;
    Error e = zip.Stream(part, [&](std::string_view piece) {
        if (!stopped && !parser.Feed(piece, false))
            stopped = true;
        // After malformed XML this stays true, so the part is read on to its checksum; after the
        // handler's own failure it turns false, as there is nothing more to find out.
        return !stopped || !handler.Failure();
    });
    // Zip errors come before parser errors, so a bad checksum wins over the malformed XML it
    // caused.
    if (e)
        return e;
    if (parser.error())
        return parser.error();
    // Ends the document, which is when Expat notices an element left open or a part with no
    // content at all.
    parser.Feed({}, true);
    return parser.error();
}

Error ParseXmlBytes(std::string_view bytes, std::string_view part, XmlHandler& handler) {
    XmlParser parser(part, handler);
    parser.Feed(bytes, true);
    return parser.error();
}

} // namespace pelmora::sheets
