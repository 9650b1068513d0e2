#include "events/core_audio/audio_service_watch.h"

AudioServiceWatch::~AudioServiceWatch() {
  // Closing the service's handle cancels the notification; one already
  // queued to this thread runs now, while the watch is still here.
  if (service_ != nullptr) CloseServiceHandle(service_);
  if (armed_) SleepEx(0, TRUE);
  if (manager_ != nullptr) CloseServiceHandle(manager_);
}

bool AudioServiceWatch::Start() {
  manager_ = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager_ == nullptr) return false;
  service_ = OpenServiceW(manager_, L"AudioSrv", SERVICE_QUERY_STATUS);
  if (service_ == nullptr) return false;
  Arm();
  return armed_;
}

void AudioServiceWatch::Arm() {
  notify_ = SERVICE_NOTIFYW{};
  notify_.dwVersion = SERVICE_NOTIFY_STATUS_CHANGE;
  notify_.pfnNotifyCallback = Notified;
  notify_.pContext = this;
  // A state the service is in already is told at once.
  const DWORD states =
      running_ ? SERVICE_NOTIFY_STOPPED | SERVICE_NOTIFY_STOP_PENDING
               : SERVICE_NOTIFY_RUNNING;
  armed_ =
      NotifyServiceStatusChangeW(service_, states, &notify_) == ERROR_SUCCESS;
}

void CALLBACK AudioServiceWatch::Notified(void* context) {
  // No call into the service control manager here: it may wait alertably.
  auto* notify = static_cast<SERVICE_NOTIFYW*>(context);
  auto* watch = static_cast<AudioServiceWatch*>(notify->pContext);
  watch->armed_ = false;
  if (notify->dwNotificationStatus != ERROR_SUCCESS) return;
  watch->running_ = notify->ServiceStatus.dwCurrentState == SERVICE_RUNNING;
  watch->heard_ = watch->running_ ? Change::kRunning : Change::kStopped;
}

AudioServiceWatch::Change AudioServiceWatch::Take() {
  const Change heard = heard_;
  heard_ = Change::kNone;
  // A service marked for deletion, or a failed notification, is not
  // watched again.
  if (!armed_ && heard != Change::kNone) Arm();
  return heard;
}
