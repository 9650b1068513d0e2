// The audio sessions of the programs playing sound on Windows, for the
// Core Audio system: each render endpoint's session manager
// (IAudioSessionManager2) and its enumerator, and each session's
// IAudioSessionControl2 and ISimpleAudioVolume.
//
// A program is named by its session's display name, else by the file name
// of its executable ("Discord.exe"). A display name that refers to a
// resource ("@%SystemRoot%\System32\AudioSrv.Dll,-202") is passed over for
// the file name, which is the same in every language. The system-sounds
// session is the system's own sounds. A session is known by its instance
// identifier, which no other session has; expired sessions, and sessions
// that end while they are described, are left out. The volume is the
// session's master volume, which the system applies over its channels'
// own, so their balance stays. A session whose program has ended takes the
// writes it is given, which reach nothing else; one whose endpoint has gone
// refuses them, and is taken as gone. A session is sent to another endpoint
// by giving its program, the process that opened it, a device of its own.
// Where programs can have one, a session is taken to play on the endpoint
// it is listed on only when that is its program's own device: one that
// merely follows the default moves with it, so it is given the device all
// the same.
#ifndef KELVARON_MIXER_CORE_AUDIO_CORE_AUDIO_SESSIONS_H_
#define KELVARON_MIXER_CORE_AUDIO_CORE_AUDIO_SESSIONS_H_

#include <audiopolicy.h>
#include <mmdeviceapi.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mixer/endpoints/endpoint_system.h"

class CoreAudioFactory;
class CoreAudioProgramRoutes;

class CoreAudioSessions {
 public:
  using StreamWrite = EndpointSystem::StreamWrite;

  CoreAudioSessions() = default;
  ~CoreAudioSessions() { Stop(); }
  CoreAudioSessions(const CoreAudioSessions&) = delete;
  CoreAudioSessions& operator=(const CoreAudioSessions&) = delete;

  // A render endpoint: its identifier and the device; `arrived` when it was
  // added or became active since it was last watched.
  struct Endpoint {
    std::wstring id;
    IMMDevice* device = nullptr;
    bool arrived = false;
  };

  // The sessions of `endpoints`, each with the endpoint it was listed on
  // (with `routes`, null where there are none, only when that is its
  // program's own device); false when an endpoint's sessions cannot be
  // listed.
  bool Describe(const std::vector<Endpoint>& endpoints,
                CoreAudioFactory& factory, CoreAudioProgramRoutes* routes,
                std::vector<StreamFacts>* streams);
  StreamWrite WriteVolume(const std::string& session, std::uint32_t level);
  StreamWrite WriteMute(const std::string& session, bool muted);
  // Gives the process of the session playback endpoint `endpoint` (its
  // identifier) through `routes`. An expired session has gone; the
  // system's sounds (process 0) cannot be moved.
  StreamWrite Route(const std::string& session, const std::wstring& endpoint,
                    CoreAudioProgramRoutes& routes);

  // Registers `notification` with the session manager of each of
  // `endpoints` it is not registered with yet, and starts the notifications
  // (they begin once the sessions have been counted). An endpoint that
  // arrived is registered with again: one unplugged and plugged back keeps
  // its identifier, but its device is a new one, whose session manager has
  // heard of no registration. Registrations with endpoints no longer listed
  // are let go. False when a registration failed; the endpoint is tried
  // again at the next call.
  bool Watch(const std::vector<Endpoint>& endpoints,
             IAudioSessionNotification* notification);
  // Unregisters it everywhere and lets go of every session.
  void Stop();

 private:
  struct Session {
    std::string id;
    Microsoft::WRL::ComPtr<IAudioSessionControl2> control;
    Microsoft::WRL::ComPtr<ISimpleAudioVolume> volume;
  };
  struct Registration {
    std::wstring endpoint;
    Microsoft::WRL::ComPtr<IAudioSessionManager2> manager;
  };

  bool DescribeEndpoint(const Endpoint& endpoint, CoreAudioFactory& factory,
                        CoreAudioProgramRoutes* routes,
                        std::vector<StreamFacts>* streams);
  const Session* Find(const std::string& session) const;

  std::vector<Session> sessions_;
  std::vector<Registration> registrations_;
  IAudioSessionNotification* notification_ = nullptr;
};

#endif  // KELVARON_MIXER_CORE_AUDIO_CORE_AUDIO_SESSIONS_H_
