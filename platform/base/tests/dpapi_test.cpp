#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "temp_root.h"
#include "win32/dpapi.h"

namespace fs = std::filesystem;

namespace {

class DpapiTest : public TempRootTest {
 protected:
  // The blob points into `text`, which must outlive it: a temporary is refused.
  static DATA_BLOB In(const std::string&& text) = delete;
  static DATA_BLOB In(const std::string& text) {
    return DATA_BLOB{static_cast<DWORD>(text.size()),
                     reinterpret_cast<BYTE*>(const_cast<char*>(text.data()))};
  }
  static std::vector<BYTE> Take(DATA_BLOB& out) {
    std::vector<BYTE> bytes(out.pbData, out.pbData + out.cbData);
    LocalFree(out.pbData);
    return bytes;
  }
  // Protects `text`; an empty vector when that fails.
  static std::vector<BYTE> Protect(const std::string& text, DATA_BLOB* entropy = nullptr) {
    DATA_BLOB in = In(text), out{};
    if (!CryptProtectData(&in, nullptr, entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
      return {};
    return Take(out);
  }
  // Unprotects `blob` into `text`; the last error when that fails, else 0.
  static DWORD Unprotect(std::vector<BYTE> blob, std::string& text, DATA_BLOB* entropy = nullptr) {
    DATA_BLOB in{static_cast<DWORD>(blob.size()), blob.data()}, out{};
    LPWSTR description = reinterpret_cast<LPWSTR>(&blob);
    if (!CryptUnprotectData(&in, &description, entropy, nullptr, nullptr, 0, &out)) return GetLastError();
    EXPECT_EQ(nullptr, description);
    std::vector<BYTE> plain = Take(out);
    text.assign(plain.begin(), plain.end());
    return 0;
  }
};

TEST_F(DpapiTest, RoundTripWithAFreshIvEachTime) {
  std::vector<BYTE> first = Protect("123456");
  std::vector<BYTE> second = Protect("123456");
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(std::vector<BYTE>({'K', 'T', 'D', 'P', 1}), std::vector<BYTE>(first.begin(), first.begin() + 5));
  std::string text;
  ASSERT_EQ(0u, Unprotect(first, text));
  EXPECT_EQ("123456", text);
  ASSERT_EQ(0u, Unprotect(Protect(""), text));
  EXPECT_EQ("", text);

  struct stat st {};
  ASSERT_EQ(0, stat(kt::dpapi::KeyFile().c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  EXPECT_EQ(32, st.st_size);
}

TEST_F(DpapiTest, AnyChangedByteOrOtherEntropyFails) {
  std::string pin = "98765432";
  const std::string band = "band", bane = "bane";
  DATA_BLOB entropy = In(band);
  std::vector<BYTE> blob = Protect(pin, &entropy);
  ASSERT_FALSE(blob.empty());
  std::string text;
  for (std::size_t i = 0; i < blob.size(); ++i) {
    std::vector<BYTE> bad = blob;
    bad[i] ^= 0x01;
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_DATA), Unprotect(bad, text, &entropy)) << "byte " << i;
  }
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_DATA),
            Unprotect({blob.begin(), blob.end() - 1}, text, &entropy));
  DATA_BLOB other = In(bane);
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_DATA), Unprotect(blob, text, &other));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_DATA), Unprotect(blob, text, nullptr));
  ASSERT_EQ(0u, Unprotect(blob, text, &entropy));
  EXPECT_EQ(pin, text);

  DATA_BLOB in = In(pin), out{};
  EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_LOCAL_MACHINE, &out));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), GetLastError());
}

TEST_F(DpapiTest, AnotherProcessOfTheUserSharesTheKey) {
  std::string blob_file = (root_ / "blob").string();
  ASSERT_TRUE(Succeeded(Spawn([&] {
    std::vector<BYTE> blob = Protect("4321");
    std::ofstream(blob_file, std::ios::binary)
        .write(reinterpret_cast<const char*>(blob.data()), static_cast<std::streamsize>(blob.size()));
    return !blob.empty();
  })));
  std::ifstream in(blob_file, std::ios::binary);
  std::vector<BYTE> blob((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string text;
  ASSERT_EQ(0u, Unprotect(blob, text));
  EXPECT_EQ("4321", text);
}

// The key file is used only when it is the user's own regular file that
// nobody else may read; anything else in its place is refused, and once the
// user's key is back the blob opens again.
TEST_F(DpapiTest, AKeyFileThatIsNotTheUsersOwnAndPrivateIsRefused) {
  std::vector<BYTE> blob = Protect("1111");
  ASSERT_FALSE(blob.empty());
  const fs::path key = kt::dpapi::KeyFile();
  const fs::path real = root_ / "real.key";
  fs::rename(key, real);
  const auto copy_of_the_key = [&] {
    fs::copy_file(real, key);
    return chmod(key.c_str(), 0600) == 0;
  };
  const struct {
    const char* what;
    std::function<bool()> make;  // puts it in the key's place; false when it cannot
    DWORD refused;
  } cases[] = {
      {"others may read it", [&] { return copy_of_the_key() && chmod(key.c_str(), 0644) == 0; },
       ERROR_ACCESS_DENIED},
      {"its group may read it", [&] { return copy_of_the_key() && chmod(key.c_str(), 0640) == 0; },
       ERROR_ACCESS_DENIED},
      // Only root can give a file to another user; root would read it all the
      // same, so only the owner check keeps it out.
      {"another user's", [&] { return copy_of_the_key() && chown(key.c_str(), 65534, 65534) == 0; },
       ERROR_ACCESS_DENIED},
      {"a link to the key elsewhere", [&] { return symlink(real.c_str(), key.c_str()) == 0; },
       ERROR_ACCESS_DENIED},
      {"a folder", [&] { return mkdir(key.c_str(), 0700) == 0; }, ERROR_ACCESS_DENIED},
      {"a key of the wrong length",
       [&] {
         std::ofstream(key) << "short";
         return chmod(key.c_str(), 0600) == 0;
       },
       ERROR_INVALID_DATA},
  };
  std::string text;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(key);
    if (!c.make()) {
      // As another user than root, the file cannot be given away; what stays
      // checked is that the rest is refused.
      ASSERT_EQ(std::string("another user's"), c.what) << strerror(errno);
      ASSERT_NE(0u, geteuid());
      RecordProperty("left_out", "another user's key: only root can give a file to another user");
      continue;
    }
    EXPECT_EQ(c.refused, Unprotect(blob, text));
    // Nor is a new blob made with it, or a key made over it.
    EXPECT_TRUE(Protect("1111").empty());
    EXPECT_EQ(c.refused, GetLastError());
  }
  fs::remove_all(key);
  fs::rename(real, key);
  ASSERT_EQ(0u, Unprotect(blob, text));
  EXPECT_EQ("1111", text);
}

}  // namespace
