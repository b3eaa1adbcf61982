// buffer: the one owning type of the context's scratch tables. A block of
// trivially copyable elements that grows in place (realloc) and is released
// with its owner; a growth that finds no memory says so and leaves the
// block as it was, so that a caller can report ERR_NO_MEMORY instead of
// failing the process.
#ifndef VORPEX_BUFFER_H
#define VORPEX_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

template <typename T> class Buffer {
public:
  Buffer() = default;
  Buffer(const Buffer &) = delete;
  Buffer &operator=(const Buffer &) = delete;
  Buffer(Buffer &&other) noexcept : data_(other.data_), room_(other.room_) {
    other.data_ = nullptr;
    other.room_ = 0;
  }
  Buffer &operator=(Buffer &&other) noexcept {
    if (this != &other) {
      std::free(data_);
      data_ = other.data_;
      room_ = other.room_;
      other.data_ = nullptr;
      other.room_ = 0;
    }
    return *this;
  }
  ~Buffer() { std::free(data_); }

  T *data() const { return data_; }
  size_t room() const { return room_; } // elements it holds
  T &operator[](size_t i) const { return data_[i]; }

  // Room for at least n elements, those held kept; false when there is no
  // memory for them (then nothing changes).
  [[nodiscard]] bool reserve(size_t n) {
    static_assert(std::is_trivially_copyable<T>::value,
                  "moved by realloc, released without destructors");
    if (n <= room_)
      return true;
    if (n > SIZE_MAX / sizeof(T))
      return false;
    void *grown = std::realloc(data_, n * sizeof(T));
    if (grown == nullptr)
      return false;
    data_ = static_cast<T *>(grown);
    room_ = n;
    return true;
  }
  // Room for one element more than index, doubling from first.
  [[nodiscard]] bool reserveAfter(size_t index, size_t first) {
    if (index < room_)
      return true;
    size_t n = room_ == 0 ? first : 2 * room_;
    return reserve(n > index ? n : index + 1);
  }
  void release() {
    std::free(data_);
    data_ = nullptr;
    room_ = 0;
  }

private:
  T *data_ = nullptr;
  size_t room_ = 0;
};

// Releases a block taken from malloc or calloc (an arena block kept for the
// next model, a record that needs no destructor) when its owner goes.
struct FreeBlock {
  void operator()(void *block) const { std::free(block); }
};

#endif
