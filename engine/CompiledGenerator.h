// Generation at full speed: the settings compiled once into programs of literal runs and value
// slots, each row written in one pass straight into its block, blocks reused between runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "GenerationSettings.h"
#include "SourceGenerator.h"

namespace pelmora {

enum class BlockKind { Member, Constructor, GetSet };

// The settings as generation uses them: every template and every layout of a declaration or method
// cut once into literal runs and the places where a row's values go. Holds a copy of what it needs,
// so the settings may change or go away afterwards. Building it may throw std::bad_alloc.
class CompiledSettings {
  public:
    explicit CompiledSettings(const GenerationSettings& settings);
    ~CompiledSettings();
    CompiledSettings(CompiledSettings&&) noexcept;
    CompiledSettings& operator=(CompiledSettings&&) noexcept;

    struct Impl;
    const Impl& Get() const { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

// Generates `input` into `out`, overwriting what its blocks held and reusing their storage, so a
// caller that runs again with the same GeneratedSource touches no fresh memory. The bytes are those
// of GenerateSource(settings, input); `out.complete` is false when memory ran out.
void GenerateSource(const CompiledSettings& compiled, std::string_view input, GeneratedSource& out);

// Receives a piece of a block: whole entries only, so a piece never ends inside a character or a
// line break. Returns false to stop the run.
using BlockSink = std::function<bool(std::string_view)>;

// NotConverted: only from GenerateBlockUtf8, for input or settings texts that are no code page 932.
enum class StreamResult { Done, Stopped, OutOfMemory, NotConverted };

struct RowIndex;

// Generates one block of `input` and hands it to `sink` in pieces of about `chunkBytes` (more when
// one entry is longer), written in `buffer`, whose storage is reused. The pieces joined are that
// block of GenerateSource(settings, input). Rows that span several calls need no state but the
// call: a text cut after any line break may be given in parts, one call per part.
//
// With `rows`: an index not yet filled is filled as the rows are read, when the run is whole; a filled
// one, which must come from a run of GenerateBlock over the same `input`, is read instead of the rows.
StreamResult GenerateBlock(const CompiledSettings& compiled, std::string_view input, BlockKind block,
                           std::string& buffer, std::size_t chunkBytes, const BlockSink& sink,
                           RowIndex* rows = nullptr);

// The rows of a part of UTF-8 input as a first GenerateBlockUtf8 read them (where each row's values
// are, its type, whether the UTF-8 programs write it), so that the runs of the other blocks over the
// same part do not read them again: 12 bytes a row. Filled and read by GenerateBlockUtf8, or by
// GenerateBlock for rows in code page 932 (an index is read only by the function that filled it).
// The notes are kept in `memory` when given (a caller with many parts keeps them all in one piece
// of memory taken once), in memory of their own otherwise.
struct RowIndex {
    struct Entry {
        std::uint32_t first = 0, second = 0, bits = 0;
    };
    RowIndex() = default;
    explicit RowIndex(std::pmr::memory_resource* memory) : entries(memory) {}
    std::pmr::vector<Entry> entries;
    bool filled = false;
    std::size_t Bytes() const { return entries.capacity() * sizeof(Entry); }
};

// GenerateBlock for rows in UTF-8, writing UTF-8: the pieces joined are the UTF-8 form of that block
// of the rows' code page 932 form, with no conversion of the block (the literal runs of the programs
// are kept in UTF-8, and the rows' values are copied as read). `utf8` must be the UTF-8 form of code
// page 932 text (as ToUtf8 writes it: rows converted from UTF-8 and back); NotConverted when it is
// not, or when a settings text the block holds is no code page 932.
//
// With `rows`: an index not yet filled is filled as the rows are read, when the run is whole; a filled
// one, which must come from a run over the same `utf8`, is read instead of the rows.
StreamResult GenerateBlockUtf8(const CompiledSettings& compiled, std::string_view utf8, BlockKind block,
                               std::string& buffer, std::size_t chunkBytes, const BlockSink& sink,
                               RowIndex* rows = nullptr);

// The straightforward expansion, one builder call per piece and each comment filled keyword by
// keyword: what the compiled programs must match byte for byte (tests and fuzzing compare them).
GeneratedSource GenerateSourceReference(const GenerationSettings& settings, std::string_view input);

} // namespace pelmora
