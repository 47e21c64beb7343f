#include "WakeupQueue.h"

#include <ace/Message_Block.h>

#include <cerrno>
#include <new>

int WakeupQueue::post_wakeup(unsigned long generation, std::size_t length, const std::atomic<bool>& abandon) {
  ACE_Message_Block* block = new (std::nothrow) ACE_Message_Block(length > 0 ? length : 1);
  if (block == nullptr || block->base() == nullptr) {
    delete block;
    errno = ENOMEM;
    return -1;
  }
  block->wr_ptr(length);
  // The wake-up names the handler that posted it (enqueue_tail ignores
  // priorities): one posted by a handler that is gone is dropped.
  block->msg_priority(generation);
  for (;;) {
    ACE_Time_Value past = ACE_Time_Value::zero;
    if (queue_->enqueue_tail(block, &past) != -1) {
      // Taken and let go before the wake-up: a dispatcher between its look
      // at the queue and its wait holds it, so the wake-up cannot come
      // between the two.
      { std::lock_guard<std::mutex> g(entryLock_); }
      entryAdded_.notify_one();
      return 0;
    }
    if (errno != EWOULDBLOCK || queue_->deactivated()) break;
    std::unique_lock<std::mutex> lock(spaceLock_);
    spaceFreed_.wait(lock, [&] { return !queue_->is_full() || abandon.load() || queue_->deactivated(); });
    if (abandon.load()) break;
  }
  block->release();
  return -1;
}

void WakeupQueue::wake_producers() {
  std::lock_guard<std::mutex> g(spaceLock_);
  spaceFreed_.notify_all();
}

int WakeupQueue::take(ACE_Message_Block*& block) {
  for (;;) {
    ACE_Time_Value past = ACE_Time_Value::zero;
    if (queue_->dequeue_head(block, &past) != -1) return 0;
    if (errno != EWOULDBLOCK || queue_->deactivated()) return -1;
    std::unique_lock<std::mutex> lock(entryLock_);
    entryAdded_.wait(lock, [&] { return !queue_->is_empty() || queue_->deactivated(); });
  }
}

void WakeupQueue::shut() {
  queue_->deactivate();
  { std::lock_guard<std::mutex> g(entryLock_); }
  entryAdded_.notify_all();
  wake_producers();
}
