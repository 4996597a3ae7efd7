// RAII owners for Win32 handles: kernel handles, find handles, registry keys, icons, GDI objects.
#pragma once

#include <windows.h>

#include <utility>

namespace tk {

// Traits give the invalid value(s) and the close call of one handle kind.
template <typename Traits>
class UniqueHandle {
 public:
  using Handle = typename Traits::Handle;

  // The member initializer stores Traits::Invalid(), so a default-made owner closes nothing.
  UniqueHandle() noexcept = default;
  explicit UniqueHandle(Handle h) noexcept : FHandle(h) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  // The source is left holding the invalid value, so only one owner ever closes the handle.
  UniqueHandle(UniqueHandle&& other) noexcept : FHandle(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    // The self check keeps Reset from closing the handle it is about to take; otherwise the handle
    // held before is closed first.
    if (this != &other) Reset(other.Release());
    return *this;
  }
  // Closing goes through Reset, which skips invalid values.
  ~UniqueHandle() { Reset(); }

  Handle Get() const noexcept { return FHandle; }
  // Validity comes from the traits, because the empty value differs by kind: FindFirstFileW fails
  // with INVALID_HANDLE_VALUE, while registry, icon and GDI calls fail with null.
  bool Valid() const noexcept { return Traits::IsValid(FHandle); }
  explicit operator bool() const noexcept { return Valid(); }

  // The caller takes ownership of the returned handle, and this owner closes nothing afterwards.
  Handle Release() noexcept { return std::exchange(FHandle, Traits::Invalid()); }
  void Reset(Handle h = Traits::Invalid()) noexcept {
    // The new handle is stored before the old one is closed, and an invalid old value is never
    // passed to Close.
    Handle old = std::exchange(FHandle, h);
    if (Traits::IsValid(old)) Traits::Close(old);
  }
  // For out-parameters of creating calls: closes what is held and returns the slot.
  Handle* Put() noexcept {
    Reset();
    // A value written through this pointer lands directly in FHandle and is closed by the next
    // Reset or by the destructor.
    return &FHandle;
  }

 private:
  Handle FHandle = Traits::Invalid();
};

struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() noexcept { return nullptr; }
  // CreateFileW fails with INVALID_HANDLE_VALUE, while other kernel creators return null, so both
  // count as empty.
  static bool IsValid(Handle h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(Handle h) noexcept { ::CloseHandle(h); }
};

struct FindHandleTraits {
  using Handle = HANDLE;
  // FindFirstFileW signals failure with INVALID_HANDLE_VALUE, so that is this kind's empty value.
  static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static bool IsValid(Handle h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(Handle h) noexcept { ::FindClose(h); }
};

struct RegKeyTraits {
  using Handle = HKEY;
  static Handle Invalid() noexcept { return nullptr; }
  static bool IsValid(Handle h) noexcept { return h != nullptr; }
  static void Close(Handle h) noexcept { ::RegCloseKey(h); }
};

struct IconTraits {
  using Handle = HICON;
  static Handle Invalid() noexcept { return nullptr; }
  static bool IsValid(Handle h) noexcept { return h != nullptr; }
  static void Close(Handle h) noexcept { ::DestroyIcon(h); }
};

struct GdiObjectTraits {
  using Handle = HGDIOBJ;
  static Handle Invalid() noexcept { return nullptr; }
  static bool IsValid(Handle h) noexcept { return h != nullptr; }
  static void Close(Handle h) noexcept { ::DeleteObject(h); }
};

using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueFindHandle = UniqueHandle<FindHandleTraits>;
using UniqueRegKey = UniqueHandle<RegKeyTraits>;
using UniqueIcon = UniqueHandle<IconTraits>;
using UniqueGdiObject = UniqueHandle<GdiObjectTraits>;

// COM interface pointer.
template <typename T>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  // Moving takes the pointer without AddRef and nulls the source, so the reference is released
  // exactly once.
  ComPtr(ComPtr&& other) noexcept : FPtr(std::exchange(other.FPtr, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      FPtr = std::exchange(other.FPtr, nullptr);
    }
    return *this;
  }
  ~ComPtr() { Reset(); }

  T* Get() const noexcept { return FPtr; }
  T* operator->() const noexcept { return FPtr; }
  explicit operator bool() const noexcept { return FPtr != nullptr; }
  void Reset() noexcept {
    // FPtr is nulled before Release runs, so the pointer never refers to an interface that has
    // already been released.
    if (FPtr) std::exchange(FPtr, nullptr)->Release();
  }
  T** Put() noexcept {
    // A pointer written here is adopted as it stands, with no AddRef; whatever was held before is
    // released first.
    Reset();
    return &FPtr;
  }

 private:
  T* FPtr = nullptr;
};

}  // namespace tk
