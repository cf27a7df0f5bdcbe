// The process's locale, selected from the environment the first time something
// needs it rather than at start-up: selecting it opens a dozen locale files and
// the character-set cache, which an edit never uses.
//
// Calling sequence: a program that wants the environment's locale (the command,
// at start-up) calls DeferLocaleSelection once, before it starts any thread; every
// operation whose result depends on the locale calls EnsureLocaleSelected before it
// consults it. The library never selects a locale on its own: in a program that
// does not call DeferLocaleSelection the locale stays whatever the program chose
// with setlocale, or "C" when it chose none, just as if this module did not exist.
#pragma once

namespace iniedit {

// Asks that the first EnsureLocaleSelected select the locale from the
// environment. Selects nothing itself and opens no file.
// Requires: the program does not call setlocale itself afterwards; the selection,
// when it comes, would replace the program's choice.
void DeferLocaleSelection();

// When DeferLocaleSelection was called and the locale has not been selected yet,
// selects it: every category from the environment (LC_ALL, the LC_ variables and
// LANG), and where the result is plain ASCII ("ANSI_X3.4-1968"), the character
// classification of "en_US" if that locale exists. Otherwise does nothing. Callers
// on several threads are safe with one another: the selection runs once, and every
// caller returns after it; as for any setlocale, no other thread may be using the
// locale while it runs. Throws nothing; a locale that cannot be loaded leaves "C"
// in force.
void EnsureLocaleSelected();

}  // namespace iniedit
