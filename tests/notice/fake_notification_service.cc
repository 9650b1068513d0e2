// A notification service for the tests, on the session bus of
// DBUS_SESSION_BUS_ADDRESS: it owns org.freedesktop.Notifications, says it
// reads markup in a body (as the desktops' services do), answers each Notify
// with an id, and appends what it was given to the file named by
// its argument, created once it owns the name:
//   app=APP replaces=ID icon=ICON summary=SUMMARY urgency=N timeout=T
//   BODY (as many lines as it has)
//   .
// It runs until the bus goes or it is ended.
#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* record_path = nullptr;
std::uint32_t last_id = 0;

// The "urgency" hint's byte, or -1; the other hints are skipped.
int ReadHints(sd_bus_message* m) {
  int urgency = -1;
  if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return -2;
  while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
    const char* key = nullptr;
    if (sd_bus_message_read(m, "s", &key) < 0) return -2;
    if (std::strcmp(key, "urgency") == 0) {
      std::uint8_t value = 0;
      if (sd_bus_message_read(m, "v", "y", &value) < 0) return -2;
      urgency = value;
    } else if (sd_bus_message_skip(m, "v") < 0) {
      return -2;
    }
    sd_bus_message_exit_container(m);
  }
  sd_bus_message_exit_container(m);
  return urgency;
}

int OnNotify(sd_bus_message* m, void*, sd_bus_error*) {
  const char* app = nullptr;
  std::uint32_t replaces = 0;
  const char* icon = nullptr;
  const char* summary = nullptr;
  const char* body = nullptr;
  int r =
      sd_bus_message_read(m, "susss", &app, &replaces, &icon, &summary, &body);
  if (r < 0) return r;
  if ((r = sd_bus_message_skip(m, "as")) < 0) return r;
  const int urgency = ReadHints(m);
  std::int32_t timeout = 0;
  if ((r = sd_bus_message_read(m, "i", &timeout)) < 0) return r;
  if (std::FILE* f = std::fopen(record_path, "a")) {
    std::fprintf(f,
                 "app=%s replaces=%u icon=%s summary=%s urgency=%d "
                 "timeout=%d\n%s\n.\n",
                 app, static_cast<unsigned>(replaces), icon, summary, urgency,
                 static_cast<int>(timeout), body);
    std::fclose(f);
  }
  // A notification replaced keeps its id, as the desktop's services do.
  return sd_bus_reply_method_return(m, "u",
                                    replaces != 0 ? replaces : ++last_id);
}

int OnGetCapabilities(sd_bus_message* m, void*, sd_bus_error*) {
  sd_bus_message* reply = nullptr;
  int r = sd_bus_message_new_method_return(m, &reply);
  if (r >= 0) r = sd_bus_message_append(reply, "as", 2, "body", "body-markup");
  if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return r;
}

const sd_bus_vtable NOTIFICATIONS[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetCapabilities", "", "as", OnGetCapabilities,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", OnNotify,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s RECORD-FILE\n", argv[0]);
    return 2;
  }
  record_path = argv[1];
  sd_bus* bus = nullptr;
  int r = sd_bus_open_user(&bus);
  if (r >= 0) {
    r = sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/Notifications",
                                 "org.freedesktop.Notifications", NOTIFICATIONS,
                                 nullptr);
  }
  if (r >= 0) r = sd_bus_request_name(bus, "org.freedesktop.Notifications", 0);
  if (r < 0) {
    std::fprintf(stderr, "fake notification service: %s\n", std::strerror(-r));
    return 1;
  }
  if (std::FILE* f = std::fopen(record_path, "w")) std::fclose(f);
  for (;;) {
    r = sd_bus_process(bus, nullptr);
    if (r < 0) break;
    if (r > 0) continue;
    if (sd_bus_wait(bus, UINT64_MAX) < 0) break;
  }
  sd_bus_flush_close_unref(bus);
  return 0;
}
