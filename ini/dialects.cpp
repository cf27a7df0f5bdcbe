// The table of dialects: each one's name, its grammar, and the file names that
// say without doubt that a file is read by that dialect's reader.
#include <array>

#include "ini/ini_line.h"
#include "iniedit/dialect.h"

namespace iniedit {

const TIniGrammar& PythonGrammar();
const TIniGrammar& GlibGrammar();
const TIniGrammar& SystemdGrammar();
const TIniGrammar& PhpGrammar();
const TIniGrammar& MysqlGrammar();
const TIniGrammar& GitGrammar();

namespace {
struct TDialectEntry {
  TIniDialect Dialect;
  std::string_view Name;
  const TIniGrammar& (*Grammar)();
};

constexpr std::array<TDialectEntry, 7> Dialects{{
    {TIniDialect::Ini, "ini", IniGrammar},
    {TIniDialect::Python, "python", PythonGrammar},
    {TIniDialect::Glib, "glib", GlibGrammar},
    {TIniDialect::Systemd, "systemd", SystemdGrammar},
    {TIniDialect::Php, "php", PhpGrammar},
    {TIniDialect::Mysql, "mysql", MysqlGrammar},
    {TIniDialect::Git, "git", GitGrammar},
}};

// Files whose readers are Python's configparser, by their base names.
constexpr std::array<std::string_view, 7> PythonFileNames{
    "pylintrc", ".pylintrc", "mypy.ini", ".mypy.ini", "setup.cfg", "tox.ini", "supervisord.conf"};

// Files that GLib's GKeyFile reads, by their base names, and by their base names
// under the directory that only their program uses.
constexpr std::array<std::string_view, 4> GlibFileNames{"NetworkManager.conf", "lightdm.conf",
                                                        "udisks2.conf", "PackageKit.conf"};
struct TFileUnder {
  std::string_view Directory;
  std::string_view Name;
};
constexpr std::array<TFileUnder, 3> GlibFilesUnder{{
    {"gdm", "custom.conf"},
    {"gdm3", "custom.conf"},
    {"bluetooth", "main.conf"},
}};

// Files that systemd reads, by the ends of their names.
constexpr std::array<std::string_view, 6> SystemdSuffixes{".service", ".socket", ".timer",
                                                          ".mount",   ".path",   ".network"};
// Files whose reader is git, by their base names; a repository's own is
// .git/config.
constexpr std::array<std::string_view, 3> GitFileNames{".gitconfig", ".gitmodules", "gitconfig"};
constexpr std::string_view GitRepositoryConfig = ".git/config";

std::string_view BaseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == path.npos ? path : path.substr(slash + 1);
}

// The name of the directory that holds path's file, or none.
std::string_view ParentName(std::string_view path) {
  const size_t size = BaseName(path).size();
  return size == path.size() ? std::string_view()
                             : BaseName(path.substr(0, path.size() - size - 1));
}

// Whether path names a file under a directory called directory, at any depth.
bool IsUnder(std::string_view path, std::string_view directory) {
  const std::string_view parents = path.substr(0, path.size() - BaseName(path).size());
  for (size_t at = parents.find(directory); at != parents.npos;
       at = parents.find(directory, at + 1)) {
    const size_t end = at + directory.size();
    if ((at == 0 || parents[at - 1] == '/') && end < parents.size() && parents[end] == '/') {
      return true;
    }
  }
  return false;
}

// The directory that path names a file in, as written: none for a bare name.
std::string_view DirectoryOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == path.npos ? std::string_view() : path.substr(0, slash);
}

// PHP reads php.ini and its variants (php.ini-production), php-fpm.conf, and
// the pools of each version's FPM (php/8.2/fpm/pool.d/www.conf).
bool IsPhpPath(std::string_view path) {
  const std::string_view name = BaseName(path);
  if (name.starts_with("php.ini") || name.starts_with("php-fpm")) return true;
  std::string_view directory = DirectoryOf(path);
  if (BaseName(directory) != "pool.d") return false;
  directory = DirectoryOf(directory);
  if (BaseName(directory) != "fpm") return false;
  directory = DirectoryOf(DirectoryOf(directory));
  return BaseName(directory) == "php";
}

// MySQL and MariaDB read my.cnf (a user's ~/.my.cnf too), and the .cnf files of
// their own directories (mysql/conf.d, mysql/mariadb.conf.d); another .cnf may be
// openssl's.
bool IsMysqlPath(std::string_view path) {
  const std::string_view name = BaseName(path);
  if (name == "my.cnf" || name == ".my.cnf") return true;
  if (!name.ends_with(".cnf")) return false;
  for (std::string_view directory = DirectoryOf(path); !directory.empty();
       directory = DirectoryOf(directory)) {
    const std::string_view base = BaseName(directory);
    if (base == "mysql" || base.starts_with("mariadb")) return true;
  }
  return false;
}
}  // namespace

std::optional<TIniDialect> DialectNamed(std::string_view name) {
  for (const TDialectEntry& entry : Dialects) {
    if (entry.Name == name) return entry.Dialect;
  }
  return std::nullopt;
}

std::string_view DialectName(TIniDialect dialect) {
  return Dialects[static_cast<size_t>(dialect)].Name;
}

const TIniGrammar& GrammarOf(TIniDialect dialect) {
  return Dialects[static_cast<size_t>(dialect)].Grammar();
}

TIniDialect DialectForPath(std::string_view path) {
  const std::string_view name = BaseName(path);
  for (const std::string_view python : PythonFileNames) {
    if (name == python) return TIniDialect::Python;
  }
  for (const std::string_view git : GitFileNames) {
    if (name == git) return TIniDialect::Git;
  }
  // Before the directories: a repository may lie under one named systemd.
  if (path == GitRepositoryConfig || (path.ends_with(GitRepositoryConfig) &&
                                      path[path.size() - GitRepositoryConfig.size() - 1] == '/')) {
    return TIniDialect::Git;
  }
  if (name.size() > 8 && name.ends_with(".desktop")) return TIniDialect::Glib;
  for (const std::string_view glib : GlibFileNames) {
    if (name == glib) return TIniDialect::Glib;
  }
  for (const TFileUnder& file : GlibFilesUnder) {
    if (name == file.Name && ParentName(path) == file.Directory) return TIniDialect::Glib;
  }
  for (const std::string_view suffix : SystemdSuffixes) {
    if (name.size() > suffix.size() && name.ends_with(suffix)) return TIniDialect::Systemd;
  }
  if (IsUnder(path, "systemd")) return TIniDialect::Systemd;
  if (IsPhpPath(path)) return TIniDialect::Php;
  if (IsMysqlPath(path)) return TIniDialect::Mysql;
  return TIniDialect::Ini;
}

}  // namespace iniedit
