#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "notice/desktop_notice.h"
#include "notice/show_error.h"

namespace {

using Clock = std::chrono::steady_clock;

struct CloseBus {
  // Closed without flushing: a flush waits for the peer without a bound.
  void operator()(sd_bus* bus) const { sd_bus_close_unref(bus); }
};
struct UnrefMessage {
  void operator()(sd_bus_message* message) const {
    sd_bus_message_unref(message);
  }
};
using Bus = std::unique_ptr<sd_bus, CloseBus>;
using Message = std::unique_ptr<sd_bus_message, UnrefMessage>;

// The microseconds left until `deadline`; 0 once it has passed (a bus call
// given 0 would wait for the library's default instead).
std::uint64_t MicrosecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
      deadline - Clock::now());
  return left.count() > 0 ? static_cast<std::uint64_t>(left.count()) : 0;
}

// Drives the connection through the bus's authentication and greeting,
// which the library would otherwise wait for without a bound; true once the
// bus takes calls.
bool AwaitReady(sd_bus* bus, Clock::time_point deadline) {
  for (;;) {
    int r = sd_bus_is_ready(bus);
    if (r != 0) return r > 0;
    r = sd_bus_process(bus, nullptr);
    if (r < 0) return false;
    if (r > 0) continue;
    const std::uint64_t left = MicrosecondsLeft(deadline);
    if (left == 0 || sd_bus_wait(bus, left) < 0) return false;
  }
}

// Whether the notification service reads markup in a body (its
// "body-markup" capability). Asked within `deadline`; false when it does
// not answer in time.
bool TakesMarkup(sd_bus* bus, Clock::time_point deadline) {
  sd_bus_message* made = nullptr;
  if (sd_bus_message_new_method_call(
          bus, &made, "org.freedesktop.Notifications",
          "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
          "GetCapabilities") < 0) {
    return false;
  }
  const Message call(made);
  const std::uint64_t left = MicrosecondsLeft(deadline);
  if (left == 0) return false;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* got = nullptr;
  const int r = sd_bus_call(bus, call.get(), left, &error, &got);
  sd_bus_error_free(&error);
  if (r < 0) return false;
  const Message reply(got);
  bool markup = false;
  if (sd_bus_message_enter_container(reply.get(), 'a', "s") < 0) return false;
  const char* capability = nullptr;
  while (sd_bus_message_read(reply.get(), "s", &capability) > 0) {
    if (std::strcmp(capability, "body-markup") == 0) markup = true;
  }
  return markup;
}

// `text` with the three characters that markup gives a meaning written as
// entities: a path or a name from the file is shown as written.
std::string EscapedForMarkup(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// The urgency hint's value for a critical notification: it stays until the
// user dismisses it.
constexpr std::uint8_t URGENCY_CRITICAL = 2;

// The last notification shown, so that the same notices again (a watch
// whose file cannot be read, at every arrival) replace it on the desktop
// instead of piling up beside it.
struct Shown {
  std::mutex mutex;
  std::string body;
  std::uint32_t id = 0;
};
Shown& LastShown() {
  static Shown* const shown = new Shown;
  return *shown;
}

}  // namespace

void ShowDesktopText(const std::string& body) {
  const Clock::time_point deadline = Clock::now() + DESKTOP_NOTICE_BOUND;
  // The session bus of DBUS_SESSION_BUS_ADDRESS, else of the user's runtime
  // folder. The library never starts a bus of its own.
  sd_bus* opened = nullptr;
  if (sd_bus_open_user_with_description(&opened, NOTICE_CAPTION) < 0) return;
  const Bus bus(opened);
  if (!AwaitReady(bus.get(), deadline)) return;

  sd_bus_message* made = nullptr;
  if (sd_bus_message_new_method_call(
          bus.get(), &made, "org.freedesktop.Notifications",
          "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
          "Notify") < 0) {
    return;
  }
  const Message call(made);
  // The body holds the settings file's path and names from it, which a
  // service that reads markup would otherwise take for its tags.
  const std::string shown =
      TakesMarkup(bus.get(), deadline) ? EscapedForMarkup(body) : body;
  // No actions; the service's own expiry (-1).
  Shown& last = LastShown();
  const std::lock_guard<std::mutex> lock(last.mutex);
  const std::uint32_t replaces = body == last.body ? last.id : 0;
  if (sd_bus_message_append(call.get(), "susssasa{sv}i", NOTICE_CAPTION,
                            replaces, "dialog-error", NOTICE_CAPTION,
                            shown.c_str(), 0, 1, "urgency", "y",
                            URGENCY_CRITICAL, -1) < 0) {
    return;
  }
  const std::uint64_t left = MicrosecondsLeft(deadline);
  if (left == 0) return;
  // Waiting for the reply, the notification's id, also makes sure that the
  // message has reached the service before the bus is closed.
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  if (sd_bus_call(bus.get(), call.get(), left, &error, &reply) >= 0) {
    std::uint32_t id = 0;
    if (sd_bus_message_read(reply, "u", &id) >= 0) {
      last.body = body;
      last.id = id;
    }
    sd_bus_message_unref(reply);
  }
  sd_bus_error_free(&error);
}
