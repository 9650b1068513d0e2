// The devices of programs of their own, against an activation factory of
// the tests' own (core_audio_route_fakes.h), and against the system's where
// it has none (Wine).
#include "mixer/core_audio/core_audio_program_routes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/core_audio/core_audio_route_fakes.h"

namespace {

// The endpoint identifier the tests route to. kSpeakersPath wraps it in the device path that Route
// hands the factory and that RoutedEndpoint parses back: a prefix, then the identifier, then the
// suffix that a later test calls kRender.
const std::wstring kSpeakers = L"{0.0.0.00000000}.{b}";
const std::wstring kSpeakersPath =
    L"\\\\?\\SWD#MMDEVAPI#{0.0.0.00000000}.{b}"
    L"#{e6327cad-dcec-4949-ae8a-991e976a79d2}";

// The identifiers declared from their text are the ones the SDK declares
// from their numbers, whatever the case of the digits.
TEST(GuidFromTextTest, ReadsAsTheSdkDeclares) {
  EXPECT_TRUE(IsEqualGUID(GuidFromText("a95664d2-9614-4f35-a746-de8db63617e6"),
                          __uuidof(IMMDeviceEnumerator)));
  EXPECT_TRUE(IsEqualGUID(GuidFromText("A95664D2-9614-4F35-A746-DE8DB63617E6"),
                          __uuidof(IMMDeviceEnumerator)));
}

TEST(CoreAudioProgramRoutesTest, RouteSetsThePlaybackDeviceOfBothRoles) {
  Faults faults;
  // The fake factory implements the interface named here. The shared Faults can make one chosen
  // call fail and record its name, as the last test uses it.
  PolicyConfigFactory factory(faults, IID_KelvaronAudioPolicyConfigFactory);
  Activation activation(&factory);
  {
    // The inner scope ends routes before Balanced is checked, so every reference it took on the
    // factory has been given back by then.
    CoreAudioProgramRoutes routes(activation.Function());
    ASSERT_TRUE(routes.Available());
    EXPECT_TRUE(routes.Route(4711, kSpeakers));

    // One Route call makes two sets, console first and multimedia second. Each carries the full
    // device path, not the bare identifier.
    ASSERT_EQ(factory.sets.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(factory.sets[i].process, 4711u);
      EXPECT_EQ(factory.sets[i].flow, eRender);
      EXPECT_EQ(factory.sets[i].role, i == 0 ? eConsole : eMultimedia);
      EXPECT_EQ(factory.sets[i].device, kSpeakersPath);
    }
    // The stale value shows that RoutedEndpoint overwrites its output. A routed process gets its
    // identifier, and 4712, never routed, gets an empty string with success.
    std::wstring endpoint = L"stale";
    EXPECT_TRUE(routes.RoutedEndpoint(4711, &endpoint));
    EXPECT_EQ(endpoint, kSpeakers);
    EXPECT_TRUE(routes.RoutedEndpoint(4712, &endpoint));
    EXPECT_EQ(endpoint, L"");

    // No program owns the system's sounds, and an identifier with the
    // path's separator in it would name another device.
    EXPECT_FALSE(routes.Route(0, kSpeakers));
    // Each refused identifier adds no set, as the unchanged count of two afterwards shows.
    EXPECT_FALSE(routes.Route(4711, L""));
    EXPECT_FALSE(routes.Route(4711, L"{0.0.0.00000000}.{b}#{x}"));
    EXPECT_EQ(factory.sets.size(), 2u);
  }
  // Several calls ask for this class name only once, so the factory is taken at the first call and
  // kept.
  EXPECT_EQ(activation.asked, std::vector<std::wstring>{
                                  L"Windows.Media.Internal.AudioPolicyConfig"});
  EXPECT_TRUE(factory.Balanced());
}

TEST(CoreAudioProgramRoutesTest, TheInterfaceIsPickedByWhatTheFactoryLists) {
  // An interface identifier this code does not know, used both as a listed extra and as the
  // implemented one in the failing case.
  const IID kOther = {0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
  const IID& kNew = IID_KelvaronAudioPolicyConfigFactory;
  const IID& kWindows10 = IID_KelvaronAudioPolicyConfigFactoryWindows10;
  struct Case {
    const char* what;
    IID implemented;
    std::vector<IID> listed;
    bool available;
  };
  // In the third case only an unknown identifier is listed, yet the factory implements kWindows10,
  // so it is found by asking for each known interface in turn. In the fourth nothing is found:
  // Available is false, and Route still returns true without making a set.
  const Case kCases[] = {
      {"Windows 11", kNew, {kOther, kNew}, true},
      {"Windows 10", kWindows10, {kWindows10}, true},
      {"listed in neither's place: each asked for", kWindows10, {kOther}, true},
      {"neither", kOther, {kOther}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Faults faults;
    PolicyConfigFactory factory(faults, c.implemented);
    factory.listed = c.listed;
    Activation activation(&factory);
    {
      CoreAudioProgramRoutes routes(activation.Function());
      EXPECT_EQ(routes.Available(), c.available);
      EXPECT_TRUE(routes.Route(4711, kSpeakers));
      EXPECT_EQ(factory.sets.size(), c.available ? 2u : 0u);
      if (c.available) {
        // factory.given records the interface handed out, and it must be the one the factory
        // implements.
        EXPECT_EQ(factory.given, c.implemented);
      }
    }
    EXPECT_TRUE(factory.Balanced());
  }
}

TEST(CoreAudioProgramRoutesTest, WithoutTheFactoryNothingIsRouted) {
  // A default Activation has no factory to give, so every request for one fails.
  Activation activation;  // no factory
  CoreAudioProgramRoutes routes(activation.Function());
  EXPECT_FALSE(routes.Available());
  EXPECT_TRUE(routes.Route(4711, kSpeakers));
  std::wstring endpoint = L"stale";
  EXPECT_TRUE(routes.RoutedEndpoint(4711, &endpoint));
  EXPECT_EQ(endpoint, L"");
  // Asked for once, not at every call.
  EXPECT_EQ(activation.asked.size(), 1u);

  // The system's own activation, through combase: Wine has no such class.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  {
    // Default-constructed, so activation goes through combase, which is why COM is initialised on
    // this thread just before.
    CoreAudioProgramRoutes system;
    EXPECT_FALSE(system.Available());
    EXPECT_TRUE(system.Route(4711, kSpeakers));
  }
  // The scope has already ended system before COM is released here.
  CoUninitialize();
}

TEST(CoreAudioProgramRoutesTest, OnlyAPlaybackEndpointsPathIsRead) {
  // The suffix the playback cases end with; the recording case ends with another one, and is read
  // as no endpoint.
  const std::wstring kRender = L"#{e6327cad-dcec-4949-ae8a-991e976a79d2}";
  const std::wstring kPrefix = L"\\\\?\\SWD#MMDEVAPI#";
  struct Case {
    const char* what;
    std::vector<std::wstring> paths;  // console, then multimedia if any
    std::wstring endpoint;
  };
  // The capitals case shows that prefix and suffix match whatever their case, while the identifier
  // comes back spelled as the path has it. A console role alone, roles that differ, a recording
  // suffix or nothing between prefix and suffix all read as empty, but succeed. 512 characters is
  // the longest identifier read; 513 is one too many.
  const Case kCases[] = {
      {"both roles", {kSpeakersPath, kSpeakersPath}, kSpeakers},
      {"in capitals",
       {L"\\\\?\\swd#mmdevapi#{0.0.0.00000000}.{B}"
        L"#{E6327CAD-DCEC-4949-AE8A-991E976A79D2}",
        L"\\\\?\\SWD#MMDEVAPI#{0.0.0.00000000}.{B}"
        L"#{e6327cad-dcec-4949-AE8A-991e976a79d2}"},
       L"{0.0.0.00000000}.{B}"},
      {"none", {}, L""},
      {"the console role alone", {kSpeakersPath}, L""},
      {"the roles differ",
       {kSpeakersPath, kPrefix + L"{0.0.0.00000000}.{a}" + kRender},
       L""},
      {"a recording endpoint",
       {kPrefix +
            L"{0.0.1.00000000}.{c}#{2eef81be-33fa-4800-9670-1cd474972c3f}",
        kPrefix +
            L"{0.0.1.00000000}.{c}#{2eef81be-33fa-4800-9670-1cd474972c3f}"},
       L""},
      {"no identifier", {kPrefix + kRender, kPrefix + kRender}, L""},
      {"an identifier beyond any endpoint's",
       {kPrefix + std::wstring(513, L'x') + kRender,
        kPrefix + std::wstring(513, L'x') + kRender},
       L""},
      {"the longest identifier read",
       {kPrefix + std::wstring(512, L'x') + kRender,
        kPrefix + std::wstring(512, L'x') + kRender},
       std::wstring(512, L'x')},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Faults faults;
    PolicyConfigFactory factory(faults, IID_KelvaronAudioPolicyConfigFactory);
    const ERole kRoles[] = {eConsole, eMultimedia};
    // Only as many roles as there are paths get a route, so the console-alone case leaves
    // multimedia unset.
    for (std::size_t i = 0; i < c.paths.size(); ++i) {
      factory.SetRoute(4711, kRoles[i], c.paths[i]);
    }
    Activation activation(&factory);
    {
      CoreAudioProgramRoutes routes(activation.Function());
      std::wstring endpoint = L"stale";
      EXPECT_TRUE(routes.RoutedEndpoint(4711, &endpoint));
      EXPECT_EQ(endpoint, c.endpoint);
    }
    EXPECT_TRUE(factory.Balanced());
  }
}

// Each call of the factory failing in turn: a factory that cannot list its
// interfaces is asked for them; a refused route and an unreadable one are
// reported; every reference is given back.
TEST(CoreAudioProgramRoutesTest, EachCallFailingInTurn) {
  // Each pass makes a later call of the factory fail. The loop stops at the first pass in which no
  // call failed, after checking that this run routes and reads the identifier.
  for (int fail_at = 1;; ++fail_at) {
    SCOPED_TRACE(fail_at);
    Faults faults;
    faults.fail_at = fail_at;
    PolicyConfigFactory factory(faults, IID_KelvaronAudioPolicyConfigFactory);
    Activation activation(&factory);
    bool routed = false;
    bool read = false;
    std::wstring endpoint;
    {
      CoreAudioProgramRoutes routes(activation.Function());
      routed = routes.Route(4711, kSpeakers);
      read = routes.RoutedEndpoint(4711, &endpoint);
    }
    EXPECT_TRUE(factory.Balanced());
    if (faults.failed.empty()) {
      EXPECT_TRUE(routed && read);
      EXPECT_EQ(endpoint, kSpeakers);
      break;
    }
    // A failed GetIids still routes and reads, since the interface is then found by asking for
    // each in turn.
    if (faults.failed == "GetIids") {
      EXPECT_TRUE(routed && read);
    } else if (faults.failed == "SetPersistedDefaultAudioEndpoint") {
      EXPECT_FALSE(routed);
    } else {
      // Otherwise the failed call must be the read of a route: the route is set, but the read
      // reports failure and leaves the output empty.
      EXPECT_EQ(faults.failed, "GetPersistedDefaultAudioEndpoint");
      EXPECT_TRUE(routed);
      EXPECT_FALSE(read);
      EXPECT_EQ(endpoint, L"");
    }
  }
}

}  // namespace
