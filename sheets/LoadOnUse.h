// libzip and FreeXL are loaded when the first workbook that needs one is opened, not when a
// program that can open workbooks starts: libzip brings the cryptography library with it, and the
// two cost every start of the window program several milliseconds and more than a megabyte,
// although most runs never open a workbook. The rest of the layer calls their functions as
// usual; those calls reach the library loaded here.
#pragma once

#include "Workbook.h"

namespace pelmora::sheets {

// Loads libzip (for .xlsx, .xlsm and .ods) once. False when it cannot be loaded or lacks a function
// the readers call, with `error` saying which; a later call says the same.
bool LoadZipLibrary(Error* error);
// The same for FreeXL (for .xls).
bool LoadXlsLibrary(Error* error);

} // namespace pelmora::sheets
