/*
 * Selects the process's locale at most once, and only if DeferLocaleSelection has set the flag
 * that EnsureLocaleSelected tests first.
 */
#include "ini/locale_selection.h"

#include <langinfo.h>

#include <atomic>
#include <clocale>
#include <cstring>
#include <mutex>

namespace iniedit {

namespace {
// Set once, before any thread starts; read by every EnsureLocaleSelected.
std::atomic<bool> SelectionDeferred = false;

void SelectFromEnvironment() {
  std::setlocale(LC_ALL, "");
  // The character set asked for here is that of the locale just set, so the order matters.
  if (std::strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0) {
    std::setlocale(LC_CTYPE, "en_US");
  }
}
}  // namespace

void DeferLocaleSelection() { SelectionDeferred.store(true, std::memory_order_release); }

void EnsureLocaleSelected() {
  if (!SelectionDeferred.load(std::memory_order_acquire)) return;
  static std::once_flag selected;
  std::call_once(selected, SelectFromEnvironment);
}

}  // namespace iniedit
