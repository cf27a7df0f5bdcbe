// Which dialect auto takes for a path: only names that say without doubt which
// program reads the file.
#include <gtest/gtest.h>

#include "iniedit/dialect.h"

namespace iniedit {
namespace {

TEST(DialectForPathTest, TakesADialectOnlyWhereTheNameIsUnambiguous) {
  const struct {
    const char* Path;
    TIniDialect Dialect;
  } rows[] = {
      {"/etc/php/8.2/cli/php.ini", TIniDialect::Php},
      {"php.ini-production", TIniDialect::Php},
      {"/etc/php/8.2/fpm/php-fpm.conf", TIniDialect::Php},
      {"/etc/php/8.2/fpm/pool.d/www.conf", TIniDialect::Php},
      {"php/8.2/fpm/pool.d/www.conf", TIniDialect::Php},
      {"/etc/php/fpm/pool.d/www.conf", TIniDialect::Ini},  // no version directory
      {"/srv/app/pool.d/www.conf", TIniDialect::Ini},
      {"/etc/php/8.2/fpm/conf.d/10-opcache.ini", TIniDialect::Ini},
      {"/etc/mysql/my.cnf", TIniDialect::Mysql},
      {"my.cnf", TIniDialect::Mysql},
      {"/etc/mysql/conf.d/mysqldump.cnf", TIniDialect::Mysql},
      {"/etc/mysql/mariadb.conf.d/50-server.cnf", TIniDialect::Mysql},
      {"/etc/mariadb/server.cnf", TIniDialect::Mysql},
      {"/etc/ssl/openssl.cnf", TIniDialect::Ini},
      {"/etc/mysql/debian-start", TIniDialect::Ini},
      {"/home/u/.my.cnf", TIniDialect::Mysql},
      {"/home/u/my.cnf.bak", TIniDialect::Ini},
      {"pylintrc", TIniDialect::Python},
      {"settings.ini", TIniDialect::Ini},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(DialectForPath(row.Path), row.Dialect) << row.Path;
  }
}

TEST(DialectNamedTest, NamesEveryDialectAndOnlyThose) {
  // DialectName indexes the table by the enum's value, while DialectNamed returns the Dialect
  // stored in the row it finds, so a row out of the enum's order fails here.
  for (const TIniDialect dialect : {TIniDialect::Ini, TIniDialect::Python, TIniDialect::Glib,
                                    TIniDialect::Systemd, TIniDialect::Php, TIniDialect::Mysql}) {
    EXPECT_EQ(DialectNamed(DialectName(dialect)), dialect) << DialectName(dialect);
  }
  // Names compare byte for byte, so case matters.
  EXPECT_EQ(DialectNamed("MySQL"), std::nullopt);
}

}  // namespace
}  // namespace iniedit
