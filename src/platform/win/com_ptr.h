// Owns one reference of a COM interface, a BSTR or a VARIANT. The thread that made it releases it.
#pragma once

#include <oleauto.h>
#include <unknwn.h>

namespace platform::win {

template <typename Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& other) noexcept : pointer_(other.pointer_) { other.pointer_ = nullptr; }
  ~ComPtr() {
    if (pointer_) pointer_->Release();
  }

  Interface* get() const { return pointer_; }
  Interface* operator->() const { return pointer_; }
  Interface** out() {
    if (pointer_) pointer_->Release();
    pointer_ = nullptr;
    return &pointer_;
  }
  void** outVoid() { return reinterpret_cast<void**>(out()); }

 private:
  Interface* pointer_ = nullptr;
};

// A BSTR for the length of a call.
class Bstr {
 public:
  explicit Bstr(const wchar_t* text) : text_(SysAllocString(text)) {}
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { SysFreeString(text_); }
  BSTR get() const { return text_; }

 private:
  BSTR text_;
};

// A VARIANT, cleared (its text freed, its interface released) at the end of its scope.
struct Variant {
  Variant() { VariantInit(&value); }
  // The VT_I4 child id of an accessibility call.
  explicit Variant(long childId) : Variant() {
    value.vt = VT_I4;
    value.lVal = childId;
  }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  ~Variant() { VariantClear(&value); }
  VARIANT value;
};

}  // namespace platform::win
