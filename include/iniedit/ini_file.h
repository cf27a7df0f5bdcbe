// TIniFile: the document the command builds. It is a TMemIniFile in every respect
// and adds nothing.
#pragma once

#include "iniedit/mem_ini_file.h"

namespace iniedit {

class TIniFile : public TMemIniFile {
 public:
  using TMemIniFile::TMemIniFile;
};

}  // namespace iniedit
