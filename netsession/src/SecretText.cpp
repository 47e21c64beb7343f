/*
 * A growable text buffer for secrets, kept in its own heap array of capacity_ + 1 bytes that
 * always ends in a NUL. Any byte it lets go of is wiped with OPENSSL_cleanse first: on clear, when
 * resize shrinks, when grow replaces the buffer, and on destruction. A move takes the source's
 * pointer and leaves the source with no buffer. assign and append accept text that points into
 * this buffer.
 */
#include "kelmo/SecretText.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>
#include <utility>

SecretText::SecretText(std::string_view text) { assign(text); }

SecretText::SecretText(const char* text) {
  if (text != nullptr) assign(text);
}

SecretText::SecretText(const SecretText& other) { assign(other.view()); }

// The source is left with a null buffer and zero size and capacity, so its destructor frees
// nothing.
SecretText::SecretText(SecretText&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

SecretText& SecretText::operator=(const SecretText& other) {
  if (this != &other) assign(other.view());
  return *this;
}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

SecretText& SecretText::operator=(std::string_view text) {
  assign(text);
  return *this;
}

SecretText::~SecretText() { release(); }

void SecretText::assign(std::string_view text) {
  // The text may be a part of this one: copy it aside first.
  if (data_ != nullptr && text.data() >= data_ && text.data() < data_ + capacity_ + 1) {
    SecretText copy(text);
    *this = std::move(copy);
    return;
  }
  clear();
  append(text);
}

SecretText& SecretText::append(std::string_view text) {
  if (text.empty()) return *this;
  // Growth at least doubles: with size 10 and capacity 10, appending 3 calls grow(max(13, 20)) =
  // 20.
  if (size_ + text.size() > capacity_) {
    // A part of this text survives a move into the larger buffer.
    const std::ptrdiff_t offset =
        data_ != nullptr && text.data() >= data_ && text.data() < data_ + size_ ? text.data() - data_ : -1;
    grow(std::max(size_ + text.size(), 2 * capacity_));
    if (offset >= 0) text = std::string_view(data_ + offset, text.size());
  }
  // memmove rather than memcpy, since the source may lie in this same buffer.
  std::memmove(data_ + size_, text.data(), text.size());
  size_ += text.size();
  data_[size_] = '\0';
  return *this;
}

SecretText& SecretText::append(char c) { return append(std::string_view(&c, 1)); }

void SecretText::reserve(std::size_t n) {
  if (n > capacity_) grow(n);
}

void SecretText::clear() noexcept {
  // Only the live bytes are wiped; a null buffer stays null, so clearing never allocates.
  if (data_ != nullptr) OPENSSL_cleanse(data_, size_);
  size_ = 0;
  if (data_ != nullptr) data_[0] = '\0';
}

void SecretText::resize(std::size_t n) {
  // Bytes cut off are wiped; new bytes when growing are zeros.
  if (n < size_) {
    OPENSSL_cleanse(data_ + n, size_ - n);
  } else if (n > size_) {
    reserve(n);
    std::memset(data_ + size_, 0, n - size_);
  }
  size_ = n;
  if (data_ != nullptr) data_[size_] = '\0';
}

void SecretText::grow(std::size_t capacity) {
  // One byte past the capacity holds the terminating NUL.
  char* bigger = new char[capacity + 1];
  if (size_ > 0) std::memcpy(bigger, data_, size_);
  bigger[size_] = '\0';
  // release wipes the old buffer and zeroes size_, so the size is saved first and put back.
  const std::size_t size = size_;
  release();
  data_ = bigger;
  size_ = size;
  capacity_ = capacity;
}

void SecretText::release() noexcept {
  if (data_ == nullptr) return;
  // The whole allocation is wiped, including the NUL slot, before it is freed.
  OPENSSL_cleanse(data_, capacity_ + 1);
  delete[] data_;
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}
