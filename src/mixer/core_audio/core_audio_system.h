// The endpoints of Windows Vista and later, through the Core Audio API: the
// MMDevice enumerator, each endpoint's property store (its friendly name)
// and its IAudioEndpointVolume, and the policy-config interface for setting
// the default endpoint. Windows keeps a default of each direction for three
// roles: the console and multimedia roles make the default device, the
// communications role the default communications device.
//
// COM is initialised on this thread by Start and released by Stop. Every
// interface taken is released again, on failure paths as well, and a
// notification client registered (for the events of watch,
// events/core_audio/core_audio_events.cc) is unregistered, and so are the
// notifications of sessions.
//
// A program's sessions are sent to another playback endpoint by giving the
// program that endpoint as a device of its own (core_audio_program_routes.h),
// where Windows has that.
#ifndef KELVARON_MIXER_CORE_AUDIO_CORE_AUDIO_SYSTEM_H_
#define KELVARON_MIXER_CORE_AUDIO_CORE_AUDIO_SYSTEM_H_

#include <endpointvolume.h>
#include <mmdeviceapi.h>
#include <wrl/client.h>

#include <span>
#include <string>
#include <vector>

#include "mixer/core_audio/core_audio_program_routes.h"
#include "mixer/core_audio/core_audio_sessions.h"
#include "mixer/core_audio/policy_config.h"
#include "mixer/endpoints/endpoint_system.h"

// Where the system's objects come from: COM's class registry for the
// program, objects of their own for the tests.
class CoreAudioFactory {
 public:
  virtual ~CoreAudioFactory() = default;
  virtual HRESULT CreateEnumerator(IMMDeviceEnumerator** enumerator) = 0;
  virtual HRESULT CreatePolicyConfig(PolicyConfig** policy) = 0;
  // The file name of the executable of process `process` ("Discord.exe"),
  // empty when it cannot be told.
  virtual std::wstring ProgramFileOf(DWORD process);
  // Where the devices of programs come from (CoreAudioProgramRoutes);
  // empty for the system's own.
  virtual CoreAudioProgramRoutes::GetActivationFactory ProgramRoutes() {
    return {};
  }
};

// The factory over CoCreateInstance.
CoreAudioFactory& ComCoreAudioFactory();

class CoreAudioSystem : public EndpointSystem {
 public:
  // A default for calls, sessions listed, endpoints told apart by their
  // identifiers; whether programs can be given a device of their own is
  // found by Start.
  explicit CoreAudioSystem(CoreAudioFactory& factory)
      : factory_(factory), routes_(factory.ProgramRoutes()) {
    capabilities_.communications_default = true;
    capabilities_.stream_descriptions = true;
    capabilities_.lasting_ids = true;
  }
  ~CoreAudioSystem() override { Stop(); }

  bool Start() override;
  bool Describe(std::vector<EndpointFacts>* endpoints) override;
  // Levels on the endpoint's master volume scalar (core_audio_volume.h).
  bool ReadVolume(const std::string& endpoint, std::uint32_t* level) override;
  bool WriteVolume(const std::string& endpoint, std::uint32_t level) override;
  bool ReadMute(const std::string& endpoint, bool* muted) override;
  bool WriteMute(const std::string& endpoint, bool muted) override;
  bool MakeDefault(const std::string& endpoint) override;
  bool MakeCommunicationsDefault(const std::string& endpoint) override;
  void Stop() override;

  // Registers `client` with the enumerator, until StopWatching or Stop;
  // one client at a time. The client must outlive its registration.
  bool Watch(IMMNotificationClient* client);
  void StopWatching();

  // The sessions of the programs playing sound (core_audio_sessions.h) on
  // the playback endpoints the last Describe listed.
  bool DescribeStreams(std::vector<StreamFacts>* streams) override;
  StreamWrite WriteStreamVolume(const std::string& stream,
                                std::uint32_t level) override;
  StreamWrite WriteStreamMute(const std::string& stream, bool muted) override;
  // Gives the program of the session the playback endpoint as its device:
  // every session it has moves there, on every endpoint. The system's
  // sounds belong to no program and cannot be moved.
  StreamWrite RouteStream(const std::string& stream,
                          const std::string& endpoint) override;
  // Registers `notification` for the sessions created on each playback
  // endpoint the last Describe listed (at each call, those it was not
  // registered with yet, and again those of `arrived`, identifiers as
  // EndpointFacts::id), until Stop.
  bool WatchSessions(IAudioSessionNotification* notification,
                     const std::vector<std::string>& arrived = {});
  // Whether the enumerator still answers: false once the audio service
  // it reached has gone, or before Start.
  bool Reachable();

 private:
  struct Endpoint {
    std::wstring id;
    std::string utf8_id;  // as the endpoint mixer addresses it
    Microsoft::WRL::ComPtr<IAudioEndpointVolume> volume;
    // A playback endpoint's device, for its sessions.
    Microsoft::WRL::ComPtr<IMMDevice> render;
  };

  // The playback endpoints the last Describe listed, those of `arrived`
  // marked.
  std::vector<CoreAudioSessions::Endpoint> RenderEndpoints(
      const std::vector<std::string>& arrived = {}) const;

  bool DescribeFlow(EDataFlow flow, std::vector<EndpointFacts>* facts);
  // Makes the endpoint the default in each of `roles`, through the
  // policy-config interface.
  bool SetDefaultRoles(const std::string& endpoint,
                       std::span<const ERole> roles);
  // The endpoint of that identifier, listed by the last Describe.
  const Endpoint* Find(const std::string& endpoint) const;
  IAudioEndpointVolume* Volume(const std::string& endpoint) const;

  CoreAudioFactory& factory_;
  bool com_initialised_ = false;
  Microsoft::WRL::ComPtr<IMMDeviceEnumerator> enumerator_;
  std::vector<Endpoint> endpoints_;
  IMMNotificationClient* client_ = nullptr;
  CoreAudioSessions sessions_;
  // Taken when first asked (by Start), on this thread once COM is
  // initialised; asking whether they exist changes nothing that can be seen.
  CoreAudioProgramRoutes routes_;
};

#endif  // KELVARON_MIXER_CORE_AUDIO_CORE_AUDIO_SYSTEM_H_
