/*
 * Notes each created session by its instance identifier; one lacking IAudioSessionControl2 or the
 * identifier is skipped.
 */
#include "events/core_audio/session_arrivals.h"

#include <objbase.h>
#include <wrl/client.h>

HRESULT SessionArrivals::OnSessionCreated(IAudioSessionControl* session) {
  Microsoft::WRL::ComPtr<IAudioSessionControl2> control;
  LPWSTR id = nullptr;
  if (session != nullptr &&
      SUCCEEDED(session->QueryInterface(
          __uuidof(IAudioSessionControl2),
          reinterpret_cast<void**>(control.GetAddressOf()))) &&
      SUCCEEDED(control->GetSessionInstanceIdentifier(&id))) {
    Note(id);
  }
  // Runs on every path; a null id is ignored.
  CoTaskMemFree(id);
  return S_OK;
}
