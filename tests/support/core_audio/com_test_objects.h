// For the tests of the Core Audio code: in-process COM objects of their own,
// each with a real vtable, that count the calls made to them and fail the
// one a test picks.
#ifndef KELVARON_SUPPORT_CORE_AUDIO_COM_TEST_OBJECTS_H_
#define KELVARON_SUPPORT_CORE_AUDIO_COM_TEST_OBJECTS_H_

#include <objbase.h>
#include <windows.h>

#include <cwchar>
#include <string>

// Counts the COM calls of a run (all but IUnknown's) and fails the one
// numbered `fail_at` (from 1; 0 fails none).
struct Faults {
  int calls = 0;
  int fail_at = 0;
  std::string failed;

  bool Fail(const char* call) {
    if (++calls != fail_at) return false;
    failed = call;
    return true;
  }
};

// IUnknown for one interface. The test world owns every object and holds
// one reference to it; everything the code takes it must give back.
template <class Interface>
class Object : public Interface {
 public:
  explicit Object(Faults& faults) : faults_(faults) {}
  virtual ~Object() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid != __uuidof(IUnknown) && iid != interface_id_) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *out = static_cast<Interface*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    if (refs_ == 1) over_released_ = true;  // the world's own reference
    return refs_ > 0 ? --refs_ : 0;
  }

  // Only the world's reference left, and never more given back than taken.
  bool Balanced() const { return refs_ == 1 && !over_released_; }

 protected:
  void SetInterfaceId(const IID& iid) { interface_id_ = iid; }
  bool Fail(const char* call) { return faults_.Fail(call); }

 private:
  Faults& faults_;
  IID interface_id_ = __uuidof(IUnknown);
  ULONG refs_ = 1;
  bool over_released_ = false;
};

// Hands out `object` with a reference of its own.
template <class T, class Interface>
void HandOut(T* object, Interface** out) {
  object->AddRef();
  *out = object;
}

inline LPWSTR TaskText(const std::wstring& text) {
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  std::wmemcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

#endif  // KELVARON_SUPPORT_CORE_AUDIO_COM_TEST_OBJECTS_H_
