// A program built against an installed iniedit. It loads the INI file named by
// its argument, reads Network/Host, appends ".example" to it, sets Main/Seen,
// writes the file back and prints the host it read (default "localhost"), then the
// answer of its own classes named like iniedit's (own_names.cpp).
// Exit status 1, with the failure on standard error, when the library throws.
#include <cstdio>
#include <string>

#include "iniedit/exception.h"
#include "iniedit/mem_ini_file.h"
#include "lines/exception.h"

#if !CONSUMER_OWN_LINES_HEADER
#error "the consumer's own lines/exception.h was not the one included"
#endif

std::string OwnNamesAnswer();

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: consumer FILE\n", stderr);
    return 2;
  }
  try {
    iniedit::TMemIniFile settings(argv[1]);
    const std::string host = settings.GetValue("Network", "Host", "localhost");
    settings.PutValue("Network", "Host", host + ".example");
    settings.PutValue("Main", "Seen", "yes");
    settings.WriteBack();
    std::printf("%s\n", host.c_str());
  } catch (const iniedit::Exception& failure) {
    std::fprintf(stderr, "%s: %s\n", failure.ClassName(), failure.Message().c_str());
    return 1;
  }
  // A failure of the library reaches the library's own catch, not the consumer's.
  try {
    iniedit::TMemIniFile missing("/nonexistent-directory/settings.ini");
    missing.PutValue("S", "k", "v");
    missing.WriteBack();
  } catch (const Exception&) {
    std::puts("caught by the consumer's class");
  } catch (const iniedit::Exception& failure) {
    std::printf("%s\n", failure.ClassName());
  }
  std::printf("%s\n", OwnNamesAnswer().c_str());
  return 0;
}
