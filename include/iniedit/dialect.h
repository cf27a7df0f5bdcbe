// The dialects of INI that a document reads and writes: each is the way one
// program reads such files, and a document constructed with it finds, reads and
// edits entries as that program reads them, keeping every byte its edits do not
// concern (TMemIniFile, iniedit/mem_ini_file.h).
//
// Calling sequence: DialectNamed or DialectForPath to choose; construct the
// document with the choice.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "iniedit/stream_errors.h"

namespace iniedit {

enum class TIniDialect {
  Ini,      // this program's own rules (the default)
  Python,   // Python's configparser.ConfigParser(interpolation=None)
  Glib,     // GLib's GKeyFile
  Systemd,  // systemd's unit and configuration files (systemd.syntax(7))
  Php,      // PHP's parse_ini_file(file, true, INI_SCANNER_RAW)
  Mysql,    // MySQL's and MariaDB's option files (my_print_defaults)
  Git,      // git config --file F
};

// The dialect called name ("ini", "python", "glib", "systemd", "php", "mysql",
// "git"), or none.
std::optional<TIniDialect> DialectNamed(std::string_view name);
// The name of dialect.
std::string_view DialectName(TIniDialect dialect);
// The dialect that path's name says its readers use, where the name says so
// without doubt (pylintrc, mypy.ini, setup.cfg, tox.ini → python; *.desktop,
// NetworkManager.conf, lightdm.conf, gdm's custom.conf, udisks2.conf, bluez's
// main.conf, PackageKit.conf → glib; *.service, *.socket, *.timer, *.mount,
// *.path, *.network and files under a systemd directory → systemd; php.ini*,
// php-fpm*, php/*/fpm/pool.d/* → php; my.cnf, .my.cnf, *.cnf under mysql/ or
// mariadb* → mysql; .git/config, .gitconfig,
// .gitmodules, gitconfig → git), else Ini.
TIniDialect DialectForPath(std::string_view path);

// The failure of loading a file that the dialect's reader refuses; the message,
// which is also its reason (TReason), names the reader's reason and the line.
class EDialectRefusal : public EReadError {
 public:
  EDialectRefusal(std::string_view reason, size_t lineNumber)
      : EDialectRefusal("Refused by its reader: line " + std::to_string(lineNumber) + ": " +
                        std::string(reason)) {}
  INIEDIT_FAILURE_CLASS_NAME(EDialectRefusal)

 private:
  explicit EDialectRefusal(const std::string& message)
      : EReadError(message, {}, TReason::ReaderRefusal(message)) {}
};

// A value that a dialect cannot hold, so that its reader would read back another
// one; the message names why.
class EUnwritableValue : public Exception {
 public:
  explicit EUnwritableValue(std::string_view reason)
      : Exception("Value cannot be written in this dialect: " + std::string(reason)) {}
  INIEDIT_FAILURE_CLASS_NAME(EUnwritableValue)
};

// A value that the dialect's reader refuses to give, though it reads the file;
// the message names why.
class EUnreadableValue : public Exception {
 public:
  explicit EUnreadableValue(std::string_view reason)
      : Exception("Value is refused by the reader: " + std::string(reason)), Reason(reason) {}
  INIEDIT_FAILURE_CLASS_NAME(EUnreadableValue)
  // Why, a short lower-case phrase of the dialect's, which lasts as long as the
  // program.
  std::string_view Reason;
};

}  // namespace iniedit
