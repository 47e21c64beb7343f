// Work that waits while holds are on, so that many changes made in one go
// (an import of many contacts) end in one run of it: the store's save, the
// call list's sort. Holds nest; the work runs when the last one ends, if it
// was asked for meanwhile. A pause lifts the holds for its life (a message
// box lets the rest of the program run): the work that waits runs at once,
// and later asks run as they come.
//
//   DeferredWork saves{[this] { Save(); }};
//   void Change() { ...; if (!saves.Defer()) Save(); }
//   { DeferredWork::Hold hold(saves); Change(); Change(); }   // one Save, here
//
// User-interface thread only.
#pragma once

#include <functional>
#include <utility>

namespace kt::console {

class DeferredWork {
 public:
  explicit DeferredWork(std::function<void()> work) : work_(std::move(work)) {}
  DeferredWork(const DeferredWork&) = delete;
  DeferredWork& operator=(const DeferredWork&) = delete;

  // True while a hold is on: the work is noted as waiting and is not to be
  // done now. False: do it now.
  bool Defer() {
    if (holds_ == 0) return false;
    waiting_ = true;
    return true;
  }

  class Hold {
   public:
    explicit Hold(DeferredWork& work) : work_(work) { ++work_.holds_; }
    ~Hold() {
      if (--work_.holds_ == 0) work_.RunWaiting();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    DeferredWork& work_;
  };

  class Pause {
   public:
    explicit Pause(DeferredWork& work) : work_(work), holds_(std::exchange(work.holds_, 0)) {
      work_.RunWaiting();
    }
    ~Pause() { work_.holds_ = holds_; }
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;

   private:
    DeferredWork& work_;
    int holds_;
  };

 private:
  void RunWaiting() {
    if (std::exchange(waiting_, false)) work_();
  }

  std::function<void()> work_;
  int holds_ = 0;
  bool waiting_ = false;
};

}  // namespace kt::console
