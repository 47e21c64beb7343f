// The download dialog in the real main window: a mandatory update (the main
// window's flag) is told why its download failed; any other is not.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/HttpDownloadDlg.h"
#include "http_download_fixture.h"
#include "kt_test_bmp.h"
#include "main_window_fixture.h"

using namespace kt::client;

namespace {

// A mandatory update (the main window's flag) is told why its download failed.
class MandatoryDownloadTest : public MainWindowTest {
 protected:
  // Each test starts with the dialog's resources registered and a 40×20 solid bitmap written to
  // install/logo3.bmp under the test root.
  void SetUp() override {
    MainWindowTest::SetUp();
    RegisterHttpDownloadDlgResources();
    std::filesystem::create_directories(root_ / "install");
    const std::vector<std::uint8_t> logo = kt_test::SolidBmp(40, 20, 0x40);
    std::ofstream(root_ / "install" / "logo3.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(logo.data()), static_cast<std::streamsize>(logo.size()));
    // Any target other than /big is read as a status code, so "/404" becomes a 404 reply with
    // reason "No" and no body; the tests only ask for numeric paths or /big.
    net_.Serve([](const HttpExchange& x) {
      // "/big" announces more than the default limit (and never sends it).
      if (x.target == "/big") return HttpReply{200, "OK", {"Content-Length: 300000000"}, ""};
      return HttpReply{std::stoi(x.target.substr(1)), "No", {}, ""};
    });
  }
  // Turns the status into the path, so Download(503) fetches base() + "/503".
  int Download(int status) { return Download(std::to_string(status)); }
  // A fresh dialog per call writes into update.bin under the test root and hands back DoModal's
  // result as an int.
  int Download(const std::string& path) {
    CHttpDownloadDlg dialog;
    dialog.m_sURLToDownload = net_.server->base() + "/" + path;
    dialog.m_sFileToDownloadInto = (root_ / "update.bin").string();
    return static_cast<int>(dialog.DoModal());
  }

  // For its lifetime its ScopedEnv members point the CA file at the test PKI and clear the proxy
  // variables, so the dialog reaches the local TLS server directly.
  kt_download_test::DownloadServer net_;
};

TEST_F(MandatoryDownloadTest, FailuresOfAMandatoryUpdateAreShown) {
  Run([&](CTessarovalDlg& main) {
    EXPECT_EQ(kDownloadFailed, Download(404));
    EXPECT_EQ(kDownloadUnavailable, Download(503));
    EXPECT_TRUE(ui().script().Boxes().empty());

    // From here each ExpectBox is queued before the Download that raises it, and answers that box
    // with IDOK.
    main.m_bUpdateMandatory = 1;
    ui().script().ExpectBox(
        "File Download Failed",
        "The software update failed: Failed to receive a valid HTTP response from the server, "
        "Response Code:404\r\n\r\nVerify your Internet connection is active and try again. If "
        "this problem persists, please contact us for assistance.",
        IDOK);
    EXPECT_EQ(kDownloadFailed, Download(404));
    ui().script().ExpectBox("The software update is temporarily unavailable.",
                            "The software update was cancelled", IDOK);
    EXPECT_EQ(kDownloadUnavailable, Download(503));
    // The /big reply announces 300000000 bytes but sends none, so only the announced length can
    // cause this failure.
    ui().script().ExpectBox("File Download Failed",
                            "The software update failed: The file to be downloaded is larger than the "
                            "256.00 MB allowed\r\n\r\nVerify your Internet connection is active and try "
                            "again. If this problem persists, please contact us for assistance.",
                            IDOK);
    EXPECT_EQ(kDownloadFailed, Download("big"));
    const auto boxes = ui().script().Boxes();
    // Only the three mandatory downloads showed boxes, and each box, including the 503 one,
    // carries the error icon.
    ASSERT_EQ(3u, boxes.size());
    EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), boxes[0].icon());
    EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), boxes[1].icon());
    EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), boxes[2].icon());
  });
  // Each dialog was framed by the skin control (its handle, 1).
  const auto skin = kt::skin::SkinCalls();
  // Five dialogs ran (two unflagged, three flagged), so five skin calls with dispid 6 and a second
  // argument of 1 are expected.
  EXPECT_EQ(5, std::count_if(skin.begin(), skin.end(), [](const kt::skin::SkinCall& c) {
              return c.dispid == 6 && c.args.size() == 2 && c.args[1].ToLong() == 1;
            }));
}

}  // namespace
