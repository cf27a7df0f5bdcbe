#include "files/new_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "files/leftover_mark.h"
#include "tests/temp_dir.h"

namespace iniedit {

namespace {

// Makes the new file for name, writes text into it and links it in.
TNewFile::TLinked LinkText(const std::string& name, const std::string& text) {
  const std::unique_ptr<TNewFile> file = TNewFile::Make(PlaceOf(name), 0644, {});
  EXPECT_NE(file, nullptr);
  EXPECT_EQ(pwrite(file->Handle(), text.data(), text.size(), 0),
            static_cast<ssize_t>(text.size()));
  return file->Link();
}

// Linking never replaces: where the name is taken, the new file goes and what has
// the name stays. Where it is free, the file takes it whole, with the mode asked
// for less the umask.
TEST(TNewFileTest, LinkTakesOnlyAFreeName) {
  TTempDir dir;
  const std::string path = dir.PathOf("a.ini");
  const mode_t mask = umask(022);
  EXPECT_EQ(LinkText(path, "first\n"), TNewFile::TLinked::Linked);
  EXPECT_EQ(LinkText(path, "second\n"), TNewFile::TLinked::Taken);
  umask(mask);
  EXPECT_EQ(ReadFileBytes(path), "first\n");
  EXPECT_EQ(StatOf(path).st_mode & 07777, 0644u & ~022u);
  EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"a.ini"});
}

// Hidden names fit any name that the system accepts, and show it, cut where it is
// too long, with a hash that tells long names apart that start alike.
TEST(TNewFileTest, HiddenNamesFitEveryName) {
  for (const size_t length : {1u, 200u, 235u, 236u, 255u}) {
    SCOPED_TRACE(length);
    TTempDir dir;
    const std::string base(length, 'n');
    const std::unique_ptr<TNewFile> file = TNewFile::Make(PlaceOf(dir.PathOf(base)), 0644, {});
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Link(), TNewFile::TLinked::Linked);
  }
  const std::string hidden = ".a.ini.iniedit-Ab3dE6gH9j";
  EXPECT_TRUE(TNewFile::IsHiddenNameOf(hidden, "a.ini"));
  EXPECT_FALSE(TNewFile::IsHiddenNameOf(hidden, "b.ini"));
  EXPECT_FALSE(TNewFile::IsHiddenNameOf(".a.ini.iniedit-Ab3dE6gH9", "a.ini"));
  EXPECT_FALSE(TNewFile::IsHiddenNameOf(".a.ini.iniedit-Ab3dE.gH9j", "a.ini"));
  // A kept file of a long name's file, found by its mark.
  TTempDir dir;
  const std::string longOne = dir.PathOf(std::string(250, 'x'));
  const std::string longOther = std::string(249, 'x') + "y";
  WriteFileBytes(longOne, "[S]\n");
  const TFileHandle marked(open(longOne.c_str(), O_RDWR));
  const std::unique_ptr<TNewFile> kept =
      TNewFile::Make(PlaceOf(longOne), 0600, {marked.Get(), TLeftoverMark::TKind::KeptBytes, 0});
  ASSERT_NE(kept, nullptr);
  ASSERT_TRUE(kept->Keep());
  std::vector<std::string> names = NamesIn(dir.Path());
  std::erase(names, std::string(250, 'x'));
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].size(), 255u);
  EXPECT_TRUE(names[0].starts_with("." + std::string(226, 'x') + "~")) << names[0];
  EXPECT_TRUE(TNewFile::IsHiddenNameOf(names[0], std::string(250, 'x')));
  EXPECT_FALSE(TNewFile::IsHiddenNameOf(names[0], longOther));
}

}  // namespace

}  // namespace iniedit
