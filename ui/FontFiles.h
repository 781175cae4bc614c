// How the windows' font files are read: in pieces, as FreeType asks for them, never mapped whole.
//
// FreeType maps a font file whole and reads it through the mapping. The kernel maps 64 kB of the
// file around every page touched, and all of it counts as the program's memory: drawing the main
// window's 130-odd Japanese characters from the 19 MB Noto Sans CJK collection made 4.5 MB of it
// resident (more than every heap allocation of the start together). Read in pieces, a face costs
// the tables FreeType keeps (the character map, the shared subroutines) and the outline it reads.
//
// The program defines FreeType's FT_New_Face, so that Qt's font engine, which opens every face by
// its file name with that function, opens it this way too (an executable's symbol comes before a
// library's). The linker is told to keep and export it for every program linked with pelmora_ui.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

namespace ui {

// FT_New_Face's work (face `faceIndex` of the file at `path`, a negative index only counting the
// faces), with the file read by positioned reads through a small cache of recently read blocks.
// The file stays open until the face is done. A file that opens no face this way is closed again.
FT_Error OpenFaceByReading(FT_Library library, const char* path, FT_Long faceIndex, FT_Face* face);

} // namespace ui
