// The panel (real main window, real CDialout, headless) with the ACT! host's
// objects in this process behind a spy, and the act program running beside
// it, so that the client's "act.exe" check finds ACT! as it would. (That
// check sees every program of the user, other tests' included, so "ACT! not
// running" is left to the end-to-end tests, where it imports nothing either way.)
#pragma once

#include <memory>
#include <string>

#include "act_host_fixture.h"
#include "act_program.h"
#include "act_spy.h"
#include "panel_fixture.h"

class ActPanelTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    ASSERT_TRUE(act_program_.Start({"--store", (root_ / "program.sqlite").string()}));
    log_ = std::make_shared<ActCallLog>();
    objects_ = std::make_unique<ActHostObjects>(
        (root_ / "act.sqlite").string(),
        [log = log_](ComPtr<IDispatch> inner) { return ActSpy::Wrap(inner, log); });
  }
  void TearDown() override {
    objects_.reset();
    act_program_.Stop();
    PanelTest::TearDown();
  }

  std::string Script(const std::string& line) { return objects_->Script(line); }
  std::string Dump() { return objects_->Dump(); }
  kt::act_host::Host& host() { return objects_->host(); }

  ActProgram act_program_;
  std::shared_ptr<ActCallLog> log_;
  std::unique_ptr<ActHostObjects> objects_;
};
