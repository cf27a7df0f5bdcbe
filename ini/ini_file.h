// TIniFile: the document the command builds. It is a TMemIniFile in every respect
// and adds nothing.
#pragma once

#include "ini/mem_ini_file.h"

class TIniFile : public TMemIniFile {
 public:
  using TMemIniFile::TMemIniFile;
};
