// The extra roots named by TESSAROVAL_CA_FILE: only a regular file of a
// bounded size is read, and without blocking; anything else adds no roots,
// as a missing file, so a server that only they would prove is refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "inet_fixture.h"

namespace kt::inet::testing {
namespace {

class CaFileTest : public InetTest {
 protected:
  std::filesystem::path Dir() const { return std::filesystem::path(pki_.ca_file()).parent_path(); }
  std::string CaPem() const {
    std::ifstream in(pki_.ca_file(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(CaFileTest, OnlyARegularFileOfBoundedSizeIsTrusted) {
  const std::string fifo = (Dir() / "fifo.pem").string();
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  const std::string folder = (Dir() / "folder.pem").string();
  std::filesystem::create_directory(folder);
  // The test CA first, then comment lines up to one byte past the bound.
  const std::string large = (Dir() / "large.pem").string();
  {
    std::string text = CaPem();
    text.resize(std::size_t{4} << 20, '#');
    text += "\n";
    std::ofstream(large, std::ios::binary) << text;
  }
  const std::string garbage = (Dir() / "garbage.pem").string();
  std::ofstream(garbage) << "-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n";
  // Each refusal says why on standard error.
  struct Case {
    const char* name;
    std::string file;
    bool trusted;
    const char* why;
  } const cases[] = {
      {"a FIFO", fifo, false, "fifo.pem named by TESSAROVAL_CA_FILE adds no roots: it is not a regular file"},
      {"a folder", folder, false,
       "folder.pem named by TESSAROVAL_CA_FILE adds no roots: it is not a regular file"},
      {"a missing file", (Dir() / "missing.pem").string(), false,
       "missing.pem named by TESSAROVAL_CA_FILE adds no roots: it is missing"},
      {"a file over the bound", large, false,
       "large.pem named by TESSAROVAL_CA_FILE adds no roots: it is larger than 4194304 bytes"},
      {"a file that is no PEM", garbage, false, "TESSAROVAL_CA_FILE adds no roots: "},
      {"the test CA", pki_.ca_file(), true, nullptr},
  };
  TestHttpServer server([](const HttpExchange&) { return HttpReply{200, "OK", {}, "roots"}; }, pem_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv ca("TESSAROVAL_CA_FILE", c.file);
    ::testing::internal::CaptureStderr();
    auto fetch = std::async(std::launch::async,
                            [&] { return Fetch("127.0.0.1", server.port(), "/", INTERNET_FLAG_SECURE); });
    if (fetch.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
      // A reader blocked on the FIFO: a writer that comes and goes lets it on.
      const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) close(writer);
      ADD_FAILURE() << "the request waited on the file";
    }
    const Outcome out = fetch.get();
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (c.why != nullptr) {
      EXPECT_NE(std::string::npos, said.find(c.why)) << said;
    } else {
      EXPECT_EQ(std::string::npos, said.find("CA file")) << said;
    }
    if (c.trusted) {
      EXPECT_TRUE(out.sent);
      EXPECT_EQ(out.body, "roots");
    } else {
      EXPECT_FALSE(out.sent);
      EXPECT_EQ(out.error, static_cast<DWORD>(ERROR_INTERNET_INVALID_CA));
    }
  }
}

}  // namespace
}  // namespace kt::inet::testing
