// A text that holds a secret (a passcode, a log-in digest, a proxy password,
// or a stanza or payload that carries one). Its bytes live in a buffer of
// its own that is overwritten with zeros before it is released: when the
// text is changed, when it grows into a larger buffer, and when it goes.
// Copies are separate texts wiped the same way; a move hands the buffer on.
//
//   SecretText passcode("1234");
//   passcode.append(",7");
//   send(passcode.data(), passcode.size());
//   // the bytes are gone when passcode goes out of scope
#pragma once

#include <cstddef>
#include <string_view>

class SecretText {
 public:
  SecretText() noexcept = default;
  explicit SecretText(std::string_view text);
  // A null text reads as empty.
  explicit SecretText(const char* text);
  SecretText(const SecretText& other);
  SecretText(SecretText&& other) noexcept;
  SecretText& operator=(const SecretText& other);
  SecretText& operator=(SecretText&& other) noexcept;
  SecretText& operator=(std::string_view text);
  ~SecretText();

  void assign(std::string_view text);
  SecretText& append(std::string_view text);
  SecretText& append(char c);
  SecretText& operator+=(std::string_view text) { return append(text); }
  SecretText& operator+=(char c) { return append(c); }
  // Room for n bytes, so that appending up to them moves nothing.
  void reserve(std::size_t n);
  // Wipes the bytes; the text is then empty (the buffer is kept).
  void clear() noexcept;
  // n bytes: added ones are zero, removed ones are wiped. With data_for_write
  // a function may fill the text in place.
  void resize(std::size_t n);
  char* data_for_write() noexcept { return data_; }

  std::string_view view() const noexcept { return {data_ != nullptr ? data_ : "", size_}; }
  // Always terminated.
  const char* c_str() const noexcept { return data_ != nullptr ? data_ : ""; }
  const char* data() const noexcept { return c_str(); }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

  friend bool operator==(const SecretText& a, std::string_view b) { return a.view() == b; }

 private:
  void grow(std::size_t capacity);
  void release() noexcept;

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // bytes of text the buffer holds, without the terminator
};
