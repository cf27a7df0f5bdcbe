// A program built against an installed iniedit. It loads the INI file named by
// its argument, reads Network/Host, appends ".example" to it, sets Main/Seen,
// writes the file back and prints the host it read (default "localhost").
// Exit status 1, with the failure on standard error, when the library throws.
#include <cstdio>
#include <string>

#include "ini/mem_ini_file.h"
#include "lines/exception.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: consumer FILE\n", stderr);
    return 2;
  }
  try {
    TMemIniFile settings(argv[1]);
    const std::string host = settings.GetValue("Network", "Host", "localhost");
    settings.PutValue("Network", "Host", host + ".example");
    settings.PutValue("Main", "Seen", "yes");
    settings.WriteBack();
    std::printf("%s\n", host.c_str());
  } catch (const Exception& failure) {
    std::fprintf(stderr, "%s: %s\n", failure.ClassName(), failure.Message().c_str());
    return 1;
  }
  return 0;
}
