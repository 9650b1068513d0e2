// What a sound system, or a mixer over one, can do beyond what every one
// does: filled in once where it is made (by its Start, for what a system
// learns only when it reaches the platform), and read by whoever would ask
// it for one of these. An operation that a capability below stands for is
// asked only of a system or mixer that has the capability.
#ifndef KELVARON_MIXER_CAPABILITIES_H_
#define KELVARON_MIXER_CAPABILITIES_H_

struct Capabilities {
  // Keeps a default for calls apart from the default (Windows'
  // communications role): MakeCommunicationsDefault.
  bool communications_default = false;
  // Lists the programs playing sound, each stream with its level and mute:
  // DescribeStreams, WriteStreamVolume, WriteStreamMute.
  bool stream_descriptions = false;
  // Lists the programs recording as well: DescribeStreams gives their
  // streams too (Flow::kRecording), and the stream operations reach them.
  bool recording_streams = false;
  // Routes a program's streams to another device of their flow:
  // RouteStream.
  bool routes = false;
  // Tells when it left a call unanswered (Unanswered), a failure that may
  // pass: an apply it left so can be tried again. Known where the system is
  // made: a mixer over it states it when it is made.
  bool retries = false;
  // Keeps for each device what tells devices of one name apart: LastingIds.
  bool lasting_ids = false;
  // Holds writes until the walk is done: WriteHeld.
  bool held_writes = false;
};

#endif  // KELVARON_MIXER_CAPABILITIES_H_
