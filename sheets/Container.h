// Inside the sheets layer: the zip container of .xlsx and .ods with its bomb caps, and a streaming
// XML reader over its parts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "Workbook.h"

typedef struct zip zip_t;

namespace pelmora::sheets {

class ZipArchive {
  public:
    // The archive over `bytes`, which must outlive it. Null with `error` set when it is no zip or a
    // damaged one.
    static std::unique_ptr<ZipArchive> Open(std::string_view bytes, const Limits& limits, Error* error);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool Has(std::string_view name) const;
    // True when any part is stored with zip encryption.
    bool AnyEncrypted() const;
    // Hands the part's bytes to `sink` piece by piece; `sink` returns false to stop early. The caps
    // of `limits` hold over everything decompressed from this archive.
    Error Stream(std::string_view name, const std::function<bool(std::string_view)>& sink);
    Error ReadAll(std::string_view name, std::string& out, std::size_t maxBytes);

  private:
    ZipArchive(zip_t* zip, const Limits& limits) : zip_(zip), limits_(limits) {}
    std::int64_t Locate(std::string_view name) const;
    zip_t* zip_;
    Limits limits_;
    std::uint64_t total_ = 0;
};

// Receives a part's elements. Names are local names (the namespace prefix dropped: writers choose
// prefixes freely, and strict and transitional files use different namespace names).
class XmlHandler {
  public:
    virtual ~XmlHandler() = default;
    virtual void Start(std::string_view name, const char** attributes) = 0;
    virtual void End(std::string_view name) = 0;
    virtual void Text(std::string_view text) = 0;

    // An attribute's value by local name, or null.
    static const char* Attribute(const char** attributes, std::string_view name);
    // Stops the parse with this error (a cap hit, a reference that makes no sense).
    void Fail(Error error) { failure_ = std::move(error); }
    const Error& Failure() const { return failure_; }

  private:
    Error failure_;
};

// Parses a part of the archive through `handler`. A part that is not well-formed XML, or that
// declares a document type (no spreadsheet part does; it is how entity bombs begin), is an error
// naming the part, line and column.
Error ParseXmlPart(ZipArchive& zip, std::string_view part, XmlHandler& handler);
// The same over bytes in memory (for tests and fuzzing of one part).
Error ParseXmlBytes(std::string_view bytes, std::string_view part, XmlHandler& handler);

// The format readers. Each adds its sheets to `book`.
Error ReadXlsx(ZipArchive& zip, Workbook& book, const Limits& limits);
Error ReadOds(ZipArchive& zip, Workbook& book, const Limits& limits);
Error ReadXls(const std::string& path, std::string_view bytes, Workbook& book, const Limits& limits);
Error ReadDelimited(std::string_view bytes, std::string_view name, Workbook& book, const Limits& limits);

// Parses "B2" into a 0-based cell, for cell references inside files.
bool ParseCellReference(std::string_view text, std::uint32_t& row, std::uint32_t& column);

} // namespace pelmora::sheets
