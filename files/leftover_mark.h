// The mark that a save puts on the file it saves before it puts a file of its own
// beside it: an extended attribute that names that file, so that a run killed
// before it removed the file leaves a sign on the very file it was saving. The
// next run that takes the file's lock reads the mark (one request; a file without
// one has nothing to settle) and settles what it names: a new file that never
// took the name is removed, and old bytes kept by a save in place are put back.
// No directory is ever searched, and nothing that only looks like a save's file
// is touched: what is removed is what the mark names, one link of the caller's
// (for root: of the file's owner too), unlocked.
//
// A replacing save's mark goes with the old file that the rename replaces; a save
// in place removes its kept bytes and then its mark. Where the file system keeps
// no extended attributes, no mark can be set and nothing is ever settled.
//
// Calling sequence: SetLeftoverMark; make the named file; ...; remove it;
// ClearLeftoverMark. The next run: SettleLeftovers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/byte_buffer.h"

namespace iniedit {

struct TLeftoverMark {
  enum class TKind {
    NewFile,   // a replacing save's new file, under its hidden name
    KeptBytes  // a save in place's copy of the old bytes from Start on
  };
  TKind Kind = TKind::NewFile;
  std::string Name;   // in the file's directory
  int64_t Start = 0;  // where the kept bytes came from
};

// Marks the file open on file. False when the file system keeps no extended
// attributes or refuses this one.
bool SetLeftoverMark(int32_t file, const TLeftoverMark& mark);
// Removes the mark of the file open on file. Never fails: a mark left names a
// file that is gone, which the next run settles by removing the mark.
void ClearLeftoverMark(int32_t file);
// Whether attribute is the mark's name, which is never carried to a new file.
bool IsLeftoverMarkName(std::string_view attribute);

// The mark of the regular file open on held for reading and writing, which name
// names, settled: a save's new file
// that it names is removed, its kept bytes are put back into held, its old
// length too, and flushed, then removed; then the mark goes. False, mark and
// kept bytes left for another run, when the kept bytes could not be put back: the
// file may hold part of another text.
// Requires: the caller holds the exclusive lock of held, so that no save of its
// own is under way.
bool SettleLeftovers(int32_t held, const std::string& name);

// For a reader, which settles nothing: the text that the regular file open on
// held, at name, whose bytes are bytes, had before a save in place of it that was
// killed: its first bytes up to where the kept ones start, then those. Nothing
// when it has no such mark, or the kept bytes are gone or cannot be read.
// Requires: no writer holds the lock of held.
std::optional<TByteBuffer> TextBeforeKilledSave(int32_t held, const std::string& name,
                                                const TByteBuffer& bytes);

}  // namespace iniedit
