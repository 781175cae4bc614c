/*
 * Defines the libzip and FreeXL functions that the readers call as thin forwarders to libraries
 * opened with dlopen. One list of names per library generates both a table of function pointers
 * and the lookups that fill it. Loading runs once per library, and its result, with the failure
 * text, is kept for later callers. Code that wants a failure as an Error calls LoadZipLibrary or
 * LoadXlsLibrary first; every forwarder also passes through Loaded, which loads on demand and
 * aborts the process if that fails.
 */
#include "LoadOnUse.h"

#include <dlfcn.h>
#include <freexl.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace pelmora::sheets {
namespace {

// The functions the readers call, each named once: the table of addresses, the loading and the
// stand-ins below are made from these lists.
#define PELMORA_ZIP_FUNCTIONS(X)                                                                             \
    X(zip_discard)                                                                                           \
    X(zip_error_code_zip)                                                                                    \
    X(zip_error_fini)                                                                                        \
    X(zip_error_init)                                                                                        \
    X(zip_error_init_with_code)                                                                              \
    X(zip_error_strerror)                                                                                    \
    X(zip_fclose)                                                                                            \
    X(zip_file_get_error)                                                                                    \
    X(zip_fopen_index)                                                                                       \
    X(zip_fread)                                                                                             \
    X(zip_get_error)                                                                                         \
    X(zip_get_num_entries)                                                                                   \
    X(zip_name_locate)                                                                                       \
    X(zip_open_from_source)                                                                                  \
    X(zip_source_buffer_create)                                                                              \
    X(zip_source_free)                                                                                       \
    X(zip_stat_index)                                                                                        \
    X(zip_stat_init)

// A name added here gets a table member and a lookup, but its forwarder at the end of the file is
// written by hand. Each listed name is required: if the library lacks one, the whole load fails,
// not just that function.
#define PELMORA_XLS_FUNCTIONS(X)                                                                             \
    X(freexl_close)                                                                                          \
    X(freexl_get_cell_value)                                                                                 \
    X(freexl_get_info)                                                                                       \
    X(freexl_get_worksheet_name)                                                                             \
    X(freexl_open)                                                                                           \
    X(freexl_select_active_worksheet)                                                                        \
    X(freexl_worksheet_dimensions)

// For zip_fread this expands to a member zip_fread whose pointer type is taken from the
// declaration in zip.h, so the two cannot drift apart. The leading :: names the header's function
// rather than the member being declared.
#define PELMORA_MEMBER(name) decltype(&::name) name = nullptr;
struct ZipFunctions {
    PELMORA_ZIP_FUNCTIONS(PELMORA_MEMBER)
};
struct XlsFunctions {
    PELMORA_XLS_FUNCTIONS(PELMORA_MEMBER)
};
#undef PELMORA_MEMBER

// Both tables are written only inside the call_once in Load. Readers reach them after passing
// through that same call, which orders the writes before their reads, so no further lock is
// needed.
ZipFunctions g_zip;
XlsFunctions g_xls;

// The outcome of one library's load. ok and failure are set under once and do not change
// afterwards, so they can be read freely once call_once has returned.
struct Loaded {
    std::once_flag once;
    bool ok = false;
    std::string failure;
};

// Opens `soname` and takes the address of every function in `names`, in order, into `slots`.
bool LoadLibrary(const char* soname, const std::vector<std::pair<const char*, void**>>& slots,
                 std::string& failure) {
    // RTLD_NOW makes unresolved symbols fail here, where they can be reported, instead of at some
    // later call. RTLD_LOCAL keeps the library's names out of the global scope, where this program
    // has functions of the same names. The handle is not closed after success, because the table
    // points into the library.
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror clears its message when read and may return null, so it is called once and the
        // result is tested.
        const char* why = ::dlerror();
        failure = std::string("cannot load ") + soname + ": " + (why ? why : "unknown reason");
        return false;
    }
    // Looking names up through the handle finds the library's own functions. A lookup in the
    // global scope could find the forwarders below, which would then call themselves.
    for (const auto& [name, slot] : slots) {
        *slot = ::dlsym(handle, name);
        // The search stops at the first missing name, leaving the slots before it filled. Load
        // then reports false, so Loaded does not hand out the partial table.
        if (!*slot) {
            failure = std::string(soname) + " has no function " + name;
            return false;
        }
    }
    return true;
}

// Concurrent first callers wait until the one running the load is done. A failed load also counts
// as done: later calls do not retry but repeat the stored reason. error may be null when only the
// result matters.
bool Load(Loaded& loaded, const char* soname, const std::vector<std::pair<const char*, void**>>& slots,
          const char* what, Error* error) {
    std::call_once(loaded.once, [&] { loaded.ok = LoadLibrary(soname, slots, loaded.failure); });
    if (!loaded.ok && error)
        *error = {ErrorKind::Io, std::string("cannot read ") + what + ": " + loaded.failure};
    return loaded.ok;
}

} // namespace

// The string and the slot come from the same token, so a name cannot be paired with another
// function's pointer. The macro needs a local variable called functions where it is used.
#define PELMORA_SLOT(name) {#name, reinterpret_cast<void**>(&functions.name)},

bool LoadZipLibrary(Error* error) {
    // Each library has its own Loaded object, so a failure to load one leaves the other usable.
    static Loaded loaded;
    ZipFunctions& functions = g_zip;
    return Load(loaded, PELMORA_LIBZIP_SONAME, {PELMORA_ZIP_FUNCTIONS(PELMORA_SLOT)}, "a zip-based workbook",
                error);
}

bool LoadXlsLibrary(Error* error) {
    static Loaded loaded;
    XlsFunctions& functions = g_xls;
    return Load(loaded, PELMORA_FREEXL_SONAME, {PELMORA_XLS_FUNCTIONS(PELMORA_SLOT)}, "a .xls workbook",
                error);
}

#undef PELMORA_SLOT

} // namespace pelmora::sheets

namespace {

// The readers load a library at their entry (ZipArchive::Open, ReadXls), where a failure becomes
// the workbook's error; a program that calls a function without that (a benchmark or fuzz target
// building an archive) gets the library here, and one that cannot have it stops with the reason.
template <typename Functions>
const Functions& Loaded(bool (*load)(pelmora::sheets::Error*), const Functions& functions) {
    // The table is passed by reference and read only after load has succeeded, so the caller sees
    // the pointers that the load filled in. The C signatures of the forwarders cannot carry an
    // Error, hence the abort.
    pelmora::sheets::Error error;
    if (!load(&error)) {
        std::fprintf(stderr, "%s\n", error.message.c_str());
        std::abort();
    }
    return functions;
}

const pelmora::sheets::ZipFunctions& Zip() {
    return Loaded(pelmora::sheets::LoadZipLibrary, pelmora::sheets::g_zip);
}

const pelmora::sheets::XlsFunctions& Xls() {
    return Loaded(pelmora::sheets::LoadXlsLibrary, pelmora::sheets::g_xls);
}

} // namespace

// The libraries' functions as the readers call them, forwarded to the loaded library.

extern "C" {

// The member of the table is called here, not this function, so there is no recursion. The
// definitions must keep the exact signatures of zip.h and freexl.h, since a mismatch with those C
// declarations does not compile.
void zip_discard(zip_t* archive) {
    Zip().zip_discard(archive);
}
int zip_error_code_zip(const zip_error_t* error) {
    return Zip().zip_error_code_zip(error);
}
void zip_error_fini(zip_error_t* error) {
    Zip().zip_error_fini(error);
}
void zip_error_init(zip_error_t* error) {
    Zip().zip_error_init(error);
}
void zip_error_init_with_code(zip_error_t* error, int code) {
    Zip().zip_error_init_with_code(error, code);
}
const char* zip_error_strerror(zip_error_t* error) {
    return Zip().zip_error_strerror(error);
}
int zip_fclose(zip_file_t* file) {
    return Zip().zip_fclose(file);
}
zip_error_t* zip_file_get_error(zip_file_t* file) {
    return Zip().zip_file_get_error(file);
}
zip_file_t* zip_fopen_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags) {
    return Zip().zip_fopen_index(archive, index, flags);
}
zip_int64_t zip_fread(zip_file_t* file, void* buffer, zip_uint64_t bytes) {
    return Zip().zip_fread(file, buffer, bytes);
}
zip_error_t* zip_get_error(zip_t* archive) {
    return Zip().zip_get_error(archive);
}
zip_int64_t zip_get_num_entries(zip_t* archive, zip_flags_t flags) {
    return Zip().zip_get_num_entries(archive, flags);
}
zip_int64_t zip_name_locate(zip_t* archive, const char* name, zip_flags_t flags) {
    return Zip().zip_name_locate(archive, name, flags);
}
zip_t* zip_open_from_source(zip_source_t* source, int flags, zip_error_t* error) {
    return Zip().zip_open_from_source(source, flags, error);
}
// With a nonzero freeData libzip releases data with free, so the buffer must then come from
// malloc. With zero, the caller must keep it alive as long as the source is in use.
zip_source_t* zip_source_buffer_create(const void* data, zip_uint64_t size, int freeData,
                                       zip_error_t* error) {
    return Zip().zip_source_buffer_create(data, size, freeData, error);
}
void zip_source_free(zip_source_t* source) {
    Zip().zip_source_free(source);
}
int zip_stat_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t* stat) {
    return Zip().zip_stat_index(archive, index, flags, stat);
}
void zip_stat_init(zip_stat_t* stat) {
    Zip().zip_stat_init(stat);
}

// From here on the calls go through Xls, so they load FreeXL and leave libzip alone.
int freexl_close(const void* handle) {
    return Xls().freexl_close(handle);
}
int freexl_get_cell_value(const void* handle, unsigned int row, unsigned short column,
                          FreeXL_CellValue* value) {
    return Xls().freexl_get_cell_value(handle, row, column, value);
}
int freexl_get_info(const void* handle, unsigned short what, unsigned int* info) {
    return Xls().freexl_get_info(handle, what, info);
}
int freexl_get_worksheet_name(const void* handle, unsigned short sheet, const char** name) {
    return Xls().freexl_get_worksheet_name(handle, sheet, name);
}
int freexl_open(const char* path, const void** handle) {
    return Xls().freexl_open(path, handle);
}
int freexl_select_active_worksheet(const void* handle, unsigned short sheet) {
    return Xls().freexl_select_active_worksheet(handle, sheet);
}
int freexl_worksheet_dimensions(const void* handle, unsigned int* rows, unsigned short* columns) {
    return Xls().freexl_worksheet_dimensions(handle, rows, columns);
}

} // extern "C"
